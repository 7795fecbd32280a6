/*
 * Runs libxml2's SAX2 parser over one package part and forwards element starts, ends and text to
 * an XmlSaxReader::Handler. Context ties the handler, the opened part entry, the guard and the
 * parser together. libxml2 pulls bytes through Context::read, which lets the guard refuse
 * declarations, and each callback goes through deliver so an exception is parked instead of
 * unwinding through C code. After xmlParseDocument returns, the guard's check turns parked
 * exceptions, refused parts and parse errors into thrown errors.
 */
#include "workbook/xml_sax_reader.h"

#include "workbook/xml_part_guard.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <memory>

namespace tabulon {

namespace {

std::string_view _view(const xmlChar* text)
{
    // A null pointer becomes an empty view.
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

struct Context {
    XmlSaxReader::Handler& handler;
    std::unique_ptr<ZipPackage::Entry> entry;
    XmlPartGuard guard;
    xmlParserCtxtPtr parser = nullptr;

    // libxml2 pulls the part piece by piece; the guard sees every piece first.
    static int read(void* context, char* buffer, int length)
    {
        auto* self = static_cast<Context*>(context);
        if (self->guard.has_parked()) {
            // Returning -1 reports an input failure to libxml2, ending the parse once a handler
            // has thrown or a declaration was seen.
            return -1;
        }
        try {
            const std::size_t got = self->entry->read(buffer, static_cast<std::size_t>(length));
            return self->guard.refuse(buffer, got) ? -1 : static_cast<int>(got);
        } catch (...) {
            self->guard.park(std::current_exception());
            return -1;
        }
    }

    // Exceptions cannot cross libxml2's C frames: park the first one and stop the parser.
    template <typename Call>
    static void deliver(void* context, Call&& call)
    {
        auto* self = static_cast<Context*>(context);
        // After the first parked exception later callbacks do nothing, so only that one is kept.
        if (self->guard.has_parked()) {
            return;
        }
        try {
            call(self->handler);
        } catch (...) {
            self->guard.park(std::current_exception());
            // Relies on parser having been set in read() before parsing starts.
            xmlStopParser(self->parser);
        }
    }

    static void on_start(void* context, const xmlChar* local_name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                         int attribute_count, int, const xmlChar** attributes)
    {
        deliver(context, [&](XmlSaxReader::Handler& handler) {
            handler.start_element(_view(local_name), XmlSaxReader::Attributes(attributes, attribute_count));
        });
    }

    static void on_end(void* context, const xmlChar* local_name, const xmlChar*, const xmlChar*)
    {
        deliver(context, [&](XmlSaxReader::Handler& handler) { handler.end_element(_view(local_name)); });
    }

    static void on_text(void* context, const xmlChar* text, int length)
    {
        deliver(context, [&](XmlSaxReader::Handler& handler) {
            handler.text(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
        });
    }

    static void on_error(void* context, xmlErrorPtr error)
    {
        // Warnings are ignored; only errors and fatal errors supply the message.
        if (error && error->level >= XML_ERR_ERROR) {
            static_cast<Context*>(context)->guard.note_error(error->message);
        }
    }
};

struct ParserDeleter {
    void operator()(xmlParserCtxtPtr parser) const { xmlFreeParserCtxt(parser); }
};

}  // namespace

std::optional<std::string_view> XmlSaxReader::Attributes::find(std::string_view local_name) const
{
    for (int i = 0; i < count_; ++i) {
        // libxml2's SAX2 attributes come as five pointers each: local name, prefix, namespace URI,
        // value start and value end; the value is not null-terminated.
        const unsigned char** attribute = data_ + 5 * i;
        if (_view(attribute[0]) != local_name) {
            continue;
        }
        const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                     static_cast<std::size_t>(attribute[4] - attribute[3]));
        if (value.find('&') == std::string_view::npos) {
            return value;
        }
        // Without a tree to build, libxml2 hands over "&" (written &amp; or &#38;) as "&#38;".
        std::string& decoded = decoded_.emplace_back();
        for (std::size_t at = 0; at < value.size();) {
            // Only "&#38;" is turned back into "&", so "a&#38;b" reads as "a&b"; every other
            // character is copied as it is.
            if (value.compare(at, 5, "&#38;") == 0) {
                decoded += '&';
                at += 5;
            } else {
                decoded += value[at++];
            }
        }
        return std::string_view(decoded);
    }
    return std::nullopt;
}

void XmlSaxReader::read(const ZipPackage& package, const std::string& part, Handler& handler)
{
    xmlInitParser();
    // The part is opened before any parser exists, so a failing open throws here, outside libxml2.
    Context context{handler, package.open(part), {}, nullptr};

    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &Context::on_start;
    sax.endElementNs = &Context::on_end;
    sax.characters = &Context::on_text;
    // Whitespace-only text and CDATA go to the same text callback, so spaces inside <t> are kept.
    sax.ignorableWhitespace = &Context::on_text;
    sax.cdataBlock = &Context::on_text;
    sax.serror = &Context::on_error;

    const std::unique_ptr<xmlParserCtxt, ParserDeleter> parser(
        xmlCreateIOParserCtxt(&sax, &context, &Context::read, nullptr, &context, XML_CHAR_ENCODING_NONE));
    if (!parser) {
        throw package.damaged(QStringLiteral("Teil „%1“ ist nicht lesbar").arg(QString::fromStdString(part)));
    }
    context.parser = parser.get();
    // NONET blocks network fetches; NOERROR and NOWARNING silence libxml2's own reporting, since
    // errors arrive through on_error.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Fixed to UTF-8 so that the declaration check sees the real bytes.
    xmlSwitchToEncoding(parser.get(), xmlFindCharEncodingHandler("UTF-8"));
    const int result = xmlParseDocument(parser.get());
    // The parse counts as failed when either the return value or the wellFormed flag says so.
    context.guard.check(package, part, result != 0 || !parser->wellFormed);
}

}  // namespace tabulon
