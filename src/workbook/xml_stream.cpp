/*
 * Wraps libxml2's streaming text reader so that callers can pull one node at a time from a part of
 * the zip package. Source owns the part's inflating Entry and an XmlPartGuard. libxml2 pulls bytes
 * through Source::read, which shows each chunk to the guard before handing it on, and parse errors
 * reach the same guard through on_error. After each reader step, _check passes the step's result
 * to the guard along with the package and the part name. The attribute and read_text helpers move
 * the reader's cursor; attribute moves it back onto the element before returning.
 */
#include "workbook/xml_stream.h"

#include "workbook/xml_part_guard.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>


namespace tabulon {

// Feeds libxml2 from the zip entry through the guard.
struct XmlStream::Source {
    std::unique_ptr<ZipPackage::Entry> entry;
    XmlPartGuard guard;

    // libxml2 calls this for each chunk it wants, and a return of -1 stops parsing. Any exception
    // from inflating is caught and kept in the guard instead of being thrown through libxml2's C
    // frames. A chunk the guard refuses is also turned into -1.
    static int read(void* context, char* buffer, int length)
    {
        auto* self = static_cast<Source*>(context);
        try {
            const std::size_t got = self->entry->read(buffer, static_cast<std::size_t>(length));
            return self->guard.refuse(buffer, got) ? -1 : static_cast<int>(got);
        } catch (...) {
            self->guard.park(std::current_exception());
            return -1;
        }
    }

    // Only errors and validity errors are recorded. Warnings are dropped, and the locator is not
    // used.
    static void on_error(void* context, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr)
    {
        if (severity == XML_PARSER_SEVERITY_ERROR || severity == XML_PARSER_SEVERITY_VALIDITY_ERROR) {
            static_cast<Source*>(context)->guard.note_error(message);
        }
    }
};

XmlStream::XmlStream(const ZipPackage& package, const std::string& part)
    : package_(package), part_(part), source_(std::make_unique<Source>())
{
    // libxml2 allows this to be called more than once, so every stream may call it before creating
    // its reader.
    xmlInitParser();
    // open throws for a missing, encrypted or oversized part, so the reader below is only created
    // over an entry whose size has passed the package limits.
    source_->entry = package.open(part);
    // The encoding is fixed to UTF-8 so that the declaration check above sees the real bytes.
    reader_ = xmlReaderForIO(&Source::read, nullptr, source_.get(), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
    // A null reader means libxml2 could not set up the parser at all. It is reported as an
    // unreadable part of a damaged workbook.
    if (!reader_) {
        throw package_.damaged(QStringLiteral("Teil „%1“ ist nicht lesbar").arg(QString::fromStdString(part_)));
    }
    // Because the NOERROR and NOWARNING options stop libxml2 from reporting on its own, this
    // handler is the only route by which parse errors reach the guard.
    xmlTextReaderSetErrorHandler(reader_, &Source::on_error, source_.get());
}

XmlStream::~XmlStream()
{
    // This runs before the members are destroyed. The reader is therefore freed while source_,
    // which libxml2 holds as its read context, still exists.
    if (reader_) {
        xmlFreeTextReader(reader_);
    }
}

void XmlStream::_check(int result)
{
    // libxml2 signals failure with a negative result. The guard gets the result of every step,
    // successful or not, together with what it needs to name the workbook and part.
    source_->guard.check(package_, part_, result < 0);
}

bool XmlStream::next()
{
    // xmlTextReaderRead returns 1 for a node, 0 at the end of the document and -1 on error. Only 1
    // counts as true here.
    const int result = xmlTextReaderRead(reader_);
    _check(result);
    return result == 1;
}

bool XmlStream::skip()
{
    const int result = xmlTextReaderNext(reader_);
    _check(result);
    return result == 1;
}

bool XmlStream::is_start(std::string_view name) const
{
    return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT && local_name() == name;
}

bool XmlStream::is_end(std::string_view name) const
{
    return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_END_ELEMENT && local_name() == name;
}

bool XmlStream::is_empty_element() const
{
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
    // A return other than 1 means there are no attributes, or an error occurred. In both cases the
    // element is reported as having no attribute of that name.
    if (xmlTextReaderMoveToFirstAttribute(reader_) != 1) {
        return value;
    }
    do {
        if (local_name() == name) {
            const xmlChar* text = xmlTextReaderConstValue(reader_);
            value = text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
            break;
        }
    } while (xmlTextReaderMoveToNextAttribute(reader_) == 1);
    // This step runs whether or not a match was found. It puts the cursor back on the element, so
    // that later node-type, name and depth queries see the element rather than an attribute.
    xmlTextReaderMoveToElement(reader_);
    return value;
}

std::string XmlStream::read_text()
{
    std::string text;
    // An empty element such as <t/> has no end node. Reading on would swallow the following
    // siblings, so it yields an empty string at once.
    if (is_empty_element()) {
        return text;
    }
    // Nested end elements lie deeper. For example, reading at <si> (depth 1) over
    // <si><t>a</t><r>b</r></si> collects "a" and "b" and stops only at </si>, which is again at
    // depth 1.
    const int start_depth = depth();
    // If the document ends before the matching end tag, next returns false and the text collected
    // so far is returned.
    while (next()) {
        const int type = xmlTextReaderNodeType(reader_);
        if (type == XML_READER_TYPE_END_ELEMENT && depth() == start_depth) {
            break;
        }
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
