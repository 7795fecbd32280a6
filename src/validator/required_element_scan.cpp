/*
 * Streams an XML document through libxml2's SAX2 parser and records, for each path given to the
 * constructor, whether the first element it selects has a text of its own. The constructor turns
 * each path string into steps of namespace URI and local name. During parsing, the callbacks
 * forward element starts, ends, text and other nodes to the scan. The scan keeps the chain of open
 * elements in open_, and in collecting_ the paths whose element has just opened and has had no
 * child other than text yet. scan must run before has_own_text is read.
 */
#include "validator/required_element_scan.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace tabulon {

namespace {

// Turns libxml2's null-terminated UTF-8 strings into views. A null pointer, as for an element in
// no namespace, gives an empty view.
std::string_view view(const xmlChar* text)
{
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Lets unique_ptr free the parser context on every way out of scan.
struct ParserFree {
    void operator()(xmlParserCtxtPtr parser) const { xmlFreeParserCtxt(parser); }
};

// Builds "message (Zeile L, Spalte C)" from the last error, where libxml2 keeps the column in
// int2. Without a recorded message, the generic "kein XML" text is returned.
QString parser_message(xmlParserCtxtPtr parser)
{
    const xmlError* error = xmlCtxtGetLastError(parser);
    if (error == nullptr || error->message == nullptr) {
        return QStringLiteral("Dokument ist kein XML");
    }
    return QStringLiteral("%1 (Zeile %2, Spalte %3)")
        .arg(QString::fromUtf8(error->message).trimmed())
        .arg(error->line)
        .arg(error->int2);
}

}  // namespace

// libxml2's SAX callbacks; the user data is the scan.
struct RequiredElementScanCallbacks {
    // Passed to libxml2 both as the user data and as the read context, which is why every callback
    // casts its context to Input. offset is how far read has got.
    struct Input {
        RequiredElementScan& scan;
        const QByteArray& xml;
        qsizetype offset = 0;
    };

    static RequiredElementScan& scan_of(void* context) { return static_cast<Input*>(context)->scan; }

    // Hands the document to the parser in pieces, so that it is never copied whole.
    static int read(void* context, char* buffer, int length)
    {
        auto* input = static_cast<Input*>(context);
        // Returns at most `length` bytes. Once offset reaches the end it returns 0, which libxml2
        // takes as the end of input.
        const qsizetype count = std::min<qsizetype>(length, input->xml.size() - input->offset);
        std::copy_n(input->xml.constData() + input->offset, count, buffer);
        input->offset += count;
        return static_cast<int>(count);
    }

    // The SAX2 start callback receives the local name, prefix, URI, namespace declarations and
    // attributes. Only the local name and URI are used, so attributes never affect a match.
    static void on_start(void* context, const xmlChar* local, const xmlChar*, const xmlChar* uri, int,
                         const xmlChar**, int, int, const xmlChar**)
    {
        scan_of(context).start_element(view(uri), view(local));
    }

    static void on_end(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        scan_of(context).end_element();
    }

    // Character data, ignorable whitespace and CDATA all arrive here, and only the length is
    // needed.
    static void on_text(void* context, const xmlChar*, int length) { scan_of(context).text(length); }

    // Comments, entity references and processing instructions count as children that end an
    // element's own text.
    static void on_comment(void* context, const xmlChar*) { scan_of(context).other_child(); }

    static void on_reference(void* context, const xmlChar*) { scan_of(context).other_child(); }

    static void on_instruction(void* context, const xmlChar*, const xmlChar*) { scan_of(context).other_child(); }
};

// Example: "//cac:TaxTotal//cbc:TaxAmount" has "//" at 0 and 14, giving the steps "cac:TaxTotal"
// and "cbc:TaxAmount". Each step is split at its colon and the prefix replaced by its URI. Text
// before the first "//" is ignored, and a string without "//" gives a path with no steps, which
// selects nothing.
RequiredElementScan::RequiredElementScan(const std::vector<const char*>& paths, const Namespaces& namespaces)
{
    for (const char* text : paths) {
        Path path;
        const std::string_view rest(text);
        for (std::size_t at = rest.find("//"); at != std::string_view::npos;) {
            const std::size_t next = rest.find("//", at + 2);
            const std::string_view step = rest.substr(at + 2, next == std::string_view::npos ? next : next - at - 2);
            const std::size_t colon = step.find(':');
            // A step without a colon matches no prefix, so it is rejected just like an unknown
            // prefix.
            const auto ns = std::find_if(namespaces.begin(), namespaces.end(), [&](const auto& declared) {
                return colon != std::string_view::npos && declared.first == step.substr(0, colon);
            });
            if (ns == namespaces.end()) {
                throw std::invalid_argument("Pfad mit unbekanntem Präfix: " + std::string(text));
            }
            path.steps.push_back(Step{ns->second, std::string(step.substr(colon + 1))});
            at = next;
        }
        paths_.push_back(std::move(path));
    }
}

bool RequiredElementScan::selects(const Path& path, const Open& element) const
{
    const auto matches = [](const Step& step, const Open& open) {
        return step.local == open.local && step.uri == open.uri;
    };
    // Example: with Invoice, AccountingSupplierParty, Party, PartyName and Name open, and the path
    // "//cac:AccountingSupplierParty//cbc:Name", Name matches the last step. The walk upward then
    // skips PartyName and Party and matches AccountingSupplierParty, so every step is used and the
    // path selects the element.
    if (path.steps.empty() || !matches(path.steps.back(), element)) {
        return false;
    }
    // The other steps must match ancestors in order; taking the nearest match each time finds
    // such a chain whenever there is one.
    auto step = path.steps.rbegin() + 1;
    // open_.rbegin() is the element itself, already matched above, so the walk starts at its
    // parent.
    for (auto ancestor = open_.rbegin() + 1; ancestor != open_.rend() && step != path.steps.rend(); ++ancestor) {
        if (matches(*step, *ancestor)) {
            ++step;
        }
    }
    return step == path.steps.rend();
}

void RequiredElementScan::start_element(std::string_view uri, std::string_view local)
{
    // A child element ends the parent's own text, so paths still collecting for the parent stop
    // before this element is pushed.
    other_child();
    saw_root_ = true;
    open_.push_back(Open{uri, local});
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        // A found path is never tested again, which keeps its first element in document order;
        // several paths may select the same element.
        if (!paths_[i].found && selects(paths_[i], open_.back())) {
            paths_[i].found = true;
            collecting_.push_back(i);
        }
    }
}

void RequiredElementScan::end_element()
{
    // Closing any element ends collecting. For this element its own text is over, and text after
    // it belongs to the parent after a child, which no longer counts.
    collecting_.clear();
    if (!open_.empty()) {
        open_.pop_back();
    }
}

void RequiredElementScan::text(int length)
{
    // Any chunk with a length counts, whitespace included, because the bytes themselves are not
    // looked at.
    if (length > 0) {
        for (const std::size_t index : collecting_) {
            paths_[index].has_own_text = true;
        }
    }
}

void RequiredElementScan::other_child()
{
    collecting_.clear();
}

std::optional<QString> RequiredElementScan::scan(const QByteArray& xml)
{
    // A document larger than INT_MAX bytes is refused before parsing starts.
    if (xml.size() > std::numeric_limits<int>::max()) {
        return QStringLiteral("Dokument ist zu groß");
    }
    xmlInitParser();
    RequiredElementScanCallbacks::Input input{*this, xml};

    xmlSAXHandler sax{};
    // XML_SAX2_MAGIC makes libxml2 call the namespace-aware startElementNs and endElementNs
    // callbacks; handlers left null are not called.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &RequiredElementScanCallbacks::on_start;
    sax.endElementNs = &RequiredElementScanCallbacks::on_end;
    sax.characters = &RequiredElementScanCallbacks::on_text;
    sax.ignorableWhitespace = &RequiredElementScanCallbacks::on_text;
    sax.cdataBlock = &RequiredElementScanCallbacks::on_text;
    sax.comment = &RequiredElementScanCallbacks::on_comment;
    sax.processingInstruction = &RequiredElementScanCallbacks::on_instruction;
    sax.reference = &RequiredElementScanCallbacks::on_reference;

    // No encoding is forced, so libxml2 detects it from the byte order mark or the XML
    // declaration.
    const std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlCreateIOParserCtxt(
        &sax, &input, &RequiredElementScanCallbacks::read, nullptr, &input, XML_CHAR_ENCODING_NONE));
    // A null context is treated as out of memory.
    if (!parser) {
        throw std::bad_alloc();
    }
    // Outside input: no network, no DTD loading, messages kept off stderr.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(parser.get());
    // libxml2 keeps going past an undeclared prefix, but such a document is no namespace XML:
    // its elements could never be found by name, and eight "fehlt" messages would hide why.
    if (parser->wellFormed == 0 || parser->nsWellFormed == 0 || !saw_root_) {
        // saw_root_ stays false when no element was reported, so input without a root element also
        // comes back as a parser message.
        return parser_message(parser.get());
    }
    return std::nullopt;
}

}  // namespace tabulon
