/*
 * Wraps libxml2's pull reader around one entry of a ZipPackage, so callers walk a part node by
 * node with next() and skip() and ask about the current node. Bytes reach libxml2 through
 * Source::read, which also rejects any input holding a DOCTYPE or ENTITY declaration. Errors and
 * exceptions raised inside libxml2's callbacks are recorded in Source and turned into C++
 * exceptions by _check after each reader call. The reader position is the shared state: is_start,
 * is_end, depth, is_empty_element and local_name all describe the node the last next() or skip()
 * left it on.
 */
#include "platform/xml_stream.h"

#include "platform/workbook_error.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstring>

namespace tabulon {

// Feeds libxml2 from the zip entry and refuses declarations on the way in. Exceptions cannot
// cross libxml2's C frames, so they are parked here and rethrown once the reader returns.
struct XmlStream::Source {
    // The open zip entry the reader pulls its bytes from.
    std::unique_ptr<ZipPackage::Entry> entry;
    std::exception_ptr failure;
    bool declaration_found = false;
    // The last two bytes of the previous chunk, so that a "<!D" split across two reads is still
    // caught.
    char tail[2] = {0, 0};
    // The first error libxml2 reported, used as the detail of a damaged-part error.
    std::string first_error;

    // "<!D" (DOCTYPE) and "<!E" (ENTITY); comments "<!--" and "<![CDATA[" are harmless.
    bool _has_declaration(const char* data, std::size_t size)
    {
        // Checks the two three-byte windows that begin in the previous chunk: tail, tail, byte 0
        // and tail, byte 0, byte 1. An empty chunk checks none of them.
        char window[4] = {tail[0], tail[1], 0, 0};
        for (std::size_t i = 0; i < std::min<std::size_t>(size, 2); ++i) {
            window[2 + i] = data[i];
            const char* w = window + i;
            if (w[0] == '<' && w[1] == '!' && (w[2] == 'D' || w[2] == 'E')) {
                return true;
            }
        }
        // Then checks every '<' inside the chunk. One too near the end to check is covered by the
        // next chunk's window check.
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '<', size - static_cast<std::size_t>(p - data))));) {
            const auto left = size - static_cast<std::size_t>(p - data);
            if (left >= 3 && p[1] == '!' && (p[2] == 'D' || p[2] == 'E')) {
                return true;
            }
            ++p;
            if (left <= 1) {
                break;
            }
        }
        // Keeps the last two bytes seen. A one-byte chunk shifts the old tail along by one.
        if (size >= 2) {
            tail[0] = data[size - 2];
            tail[1] = data[size - 1];
        } else if (size == 1) {
            tail[0] = tail[1];
            tail[1] = data[0];
        }
        return false;
    }

    static int read(void* context, char* buffer, int length)
    {
        auto* self = static_cast<Source*>(context);
        try {
            const std::size_t got = self->entry->read(buffer, static_cast<std::size_t>(length));
            // Returning -1 makes libxml2 stop with an error, and _check then reports the
            // declaration instead of that error.
            if (self->_has_declaration(buffer, got)) {
                self->declaration_found = true;
                return -1;
            }
            return static_cast<int>(got);
        } catch (...) {
            // An exception must not unwind through libxml2's C frames, so it is stored here for
            // _check to rethrow.
            self->failure = std::current_exception();
            return -1;
        }
    }

    static void on_error(void* context, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr)
    {
        auto* self = static_cast<Source*>(context);
        // Only the first error or validity error is kept; warnings and later messages are ignored,
        // and trailing newlines and spaces are trimmed.
        if (self->first_error.empty() && message
            && (severity == XML_PARSER_SEVERITY_ERROR || severity == XML_PARSER_SEVERITY_VALIDITY_ERROR)) {
            self->first_error = message;
            while (!self->first_error.empty() && (self->first_error.back() == '\n' || self->first_error.back() == ' ')) {
                self->first_error.pop_back();
            }
        }
    }
};

XmlStream::XmlStream(const ZipPackage& package, const std::string& part)
    : package_(package), part_(part), source_(std::make_unique<Source>())
{
    xmlInitParser();
    // The entry must be open before the reader exists, because libxml2 pulls bytes through
    // Source::read. NONET forbids network access, and NOCDATA delivers CDATA as text nodes.
    source_->entry = package.open(part);
    // The encoding is fixed to UTF-8 so that the declaration check above sees the real bytes.
    reader_ = xmlReaderForIO(&Source::read, nullptr, source_.get(), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
    if (!reader_) {
        throw package_.damaged(QStringLiteral("Teil „%1“ ist nicht lesbar").arg(QString::fromStdString(part_)));
    }
    // From here on, libxml2's messages go to on_error, which keeps the first one for _check.
    xmlTextReaderSetErrorHandler(reader_, &Source::on_error, source_.get());
}

XmlStream::~XmlStream()
{
    if (reader_) {
        xmlFreeTextReader(reader_);
    }
}

void XmlStream::_check(int result)
{
    // A stored exception from Source::read comes first, because it caused whatever result libxml2
    // returned.
    if (source_->failure) {
        std::rethrow_exception(source_->failure);
    }
    // A declaration counts even when libxml2 still returned a normal result.
    if (result >= 0 && !source_->declaration_found) {
        return;
    }
    const QString part = QString::fromStdString(part_);
    // The declaration message takes precedence over the parse error that the aborted read causes.
    if (source_->declaration_found) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ wird nicht gelesen: der Teil „%2“ enthält eine "
                                           "Dokumenttyp- oder Entity-Deklaration, die in Excel-Dateien nicht vorkommt.")
                                .arg(package_.file_name(), part));
    }
    // A negative result is an error; the recorded libxml2 message is its detail, or a fixed
    // generic text when none was recorded.
    if (result < 0) {
        const QString detail = source_->first_error.empty() ? QStringLiteral("ungültiges XML")
                                                            : QString::fromStdString(source_->first_error);
        throw package_.damaged(QStringLiteral("Teil „%1“: %2").arg(part, detail));
    }
}

bool XmlStream::next()
{
    const int result = xmlTextReaderRead(reader_);
    _check(result);
    // 1 means a node was read and 0 means the end of the document; errors have already thrown.
    return result == 1;
}

bool XmlStream::skip()
{
    // Moves past the current node's whole subtree.
    const int result = xmlTextReaderNext(reader_);
    _check(result);
    return result == 1;
}

bool XmlStream::is_start(std::string_view name) const
{
    // Compares local names, so a namespace prefix does not matter.
    return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT && local_name() == name;
}

bool XmlStream::is_end(std::string_view name) const
{
    return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_END_ELEMENT && local_name() == name;
}

bool XmlStream::is_empty_element() const
{
    // Meaningful only on a start element: <a/> reports 1 while <a></a> does not, and only the
    // latter produces an end element.
    return xmlTextReaderIsEmptyElement(reader_) == 1;
}

int XmlStream::depth() const
{
    return xmlTextReaderDepth(reader_);
}

std::string_view XmlStream::local_name() const
{
    const xmlChar* name = xmlTextReaderConstLocalName(reader_);
    return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
}

std::optional<std::string> XmlStream::attribute(std::string_view name) const
{
    std::optional<std::string> value;
    // An element without attributes returns none without moving the reader.
    if (xmlTextReaderMoveToFirstAttribute(reader_) != 1) {
        return value;
    }
    do {
        // Prefixes are ignored here too, so "id" matches r:id.
        if (local_name() == name) {
            const xmlChar* text = xmlTextReaderConstValue(reader_);
            value = text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
            break;
        }
    } while (xmlTextReaderMoveToNextAttribute(reader_) == 1);
    // Returns to the element so that depth(), is_empty_element() and the next next() refer to it
    // again; read_worksheet relies on this after reading attributes.
    xmlTextReaderMoveToElement(reader_);
    return value;
}

std::string XmlStream::read_text()
{
    std::string text;
    // An empty element has no content and no end element, so the reader is not moved.
    if (is_empty_element()) {
        return text;
    }
    const int start_depth = depth();
    while (next()) {
        const int type = xmlTextReaderNodeType(reader_);
        // Stops at the element's own end, which has its start depth. Text inside nested elements
        // is collected along the way.
        if (type == XML_READER_TYPE_END_ELEMENT && depth() == start_depth) {
            break;
        }
        // CDATA and whitespace nodes count as text, so spaces inside <t> are kept.
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE
            || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            if (const xmlChar* value = xmlTextReaderConstValue(reader_)) {
                text.append(reinterpret_cast<const char*>(value));
            }
        }
    }
    return text;
}

}  // namespace tabulon
