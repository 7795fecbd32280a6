/*
 * Wraps libxml2 so the e-invoice readers can ask a received document questions by XPath and can
 * later report which text they never took over. The constructor checks size, encoding and
 * declarations before parsing. It then parses the bytes into doc_ and builds one XPath context
 * with the UBL and CII prefixes bound. Every query method runs through nodes(), which points that
 * shared context at the caller's node and records each element it returns in read_. consume() adds
 * whole subtrees to read_. unread() walks the tree and compares its leaves against that set, so
 * its answer is complete only after all questions have been asked.
 */
#include "einvoice_reader/xml_tree.h"

#include "einvoice_reader/einvoice_error.h"
#include "workbook/xml_part_guard.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace tabulon {

namespace {

// libxml2 takes its strings as unsigned xmlChar; this only reinterprets the pointer, with no copy,
// so `text` must outlive the call it is handed to.
const xmlChar* xml_text(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Null becomes a null QString, which every caller here treats like empty text.
QString qt_text(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// An element counts as a leaf for unread() when it has no element children; text and comment
// children do not count.
bool has_element_children(xmlNodePtr node)
{
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            return true;
        }
    }
    return false;
}

// xmlNodeGetContent joins all text below the node into a buffer the caller must free, so the
// QString copy is taken before xmlFree.
QString trimmed_content(xmlNodePtr node)
{
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = qt_text(content).trimmed();
    xmlFree(content);
    return text;
}

}  // namespace

XmlTree::XmlTree(const QByteArray& bytes, const QString& source) : source_(source)
{
    // Every refusal uses this one message form naming the source, so the caller can show it
    // unchanged.
    const auto refuse = [&source](const QString& reason) {
        return EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: %2").arg(source, reason));
    };
    if (bytes.size() > MAX_BYTES) {
        throw refuse(QStringLiteral("die Datei ist mit %1 MB zu groß für eine E-Rechnung (höchstens %2 MB).")
                         .arg(bytes.size() / (1024 * 1024))
                         .arg(MAX_BYTES / (1024 * 1024)));
    }
    // E-invoices are UTF-8; another encoding would also hide declarations from the scan below.
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE") || bytes.left(4).contains('\0')) {
        throw refuse(QStringLiteral("das XML ist nicht in UTF-8 geschrieben, wie E-Rechnungen es sein müssen."));
    }
    // The declaration scan runs on the raw bytes before libxml2 parses anything, so a refused
    // declaration never reaches the parser.
    XmlPartGuard guard;
    if (guard.refuse(bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        throw refuse(QStringLiteral("das XML enthält eine Dokumenttyp- oder Entity-Deklaration, die in "
                                    "E-Rechnungen nicht vorkommt."));
    }
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) {
        throw refuse(QStringLiteral("kein Speicher für den XML-Parser."));
    }
    // Errors are not printed but kept for the refusal.
    doc_ = xmlCtxtReadMemory(parser, bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The parser's error is taken before the context is freed, because the error belongs to that
    // context.
    const xmlError* error = xmlCtxtGetLastError(parser);
    const QString first_error = error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
    xmlFreeParserCtxt(parser);
    // A parse can yield a document without a root element; both that and a null document are
    // refused, with "leer" when libxml2 left no message.
    if (!doc_ || !xmlDocGetRootElement(doc_)) {
        throw refuse(QStringLiteral("kein gültiges XML (%1).")
                         .arg(first_error.isEmpty() ? QStringLiteral("leer") : first_error));
    }
    // A second check after parsing: an internal or external subset still present on the document
    // means it declares a document type.
    if (doc_->intSubset || doc_->extSubset) {
        throw refuse(QStringLiteral("das XML enthält eine Dokumenttyp-Deklaration, die in E-Rechnungen nicht "
                                    "vorkommt."));
    }
    // One context serves all queries and nodes() changes its context node each time, so queries on
    // one tree must not run at the same time.
    xpath_ = xmlXPathNewContext(doc_);
    const char* const bindings[][2] = {
        {"ubl", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
        {"cn", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"},
        {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
        {"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
        {"rsm", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"},
        {"ram", "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"},
        {"udt", "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"},
        {"qdt", "urn:un:unece:uncefact:data:standard:QualifiedDataType:100"},
    };
    // Queries must use these prefixes; the prefixes the document itself uses do not matter, only
    // the namespace URIs they stand for.
    for (const auto& binding : bindings) {
        xmlXPathRegisterNs(xpath_, xml_text(binding[0]), xml_text(binding[1]));
    }
}

// The XPath context is freed before the document it points into.
XmlTree::~XmlTree()
{
    xmlXPathFreeContext(xpath_);
    xmlFreeDoc(doc_);
}

XmlTree::Node XmlTree::root() const
{
    return xmlDocGetRootElement(doc_);
}

QString XmlTree::root_name() const
{
    // The constructor guarantees a root element; name holds the local name only, so a prefixed
    // root "ubl:Invoice" yields "Invoice".
    return qt_text(root()->name);
}

QString XmlTree::root_namespace() const
{
    return root()->ns ? qt_text(root()->ns->href) : QString();
}

// Only element nodes are returned and recorded, so a path that selects text or attributes yields
// an empty list, as does an expression libxml2 cannot evaluate.
QList<XmlTree::Node> XmlTree::nodes(Node context, const char* path)
{
    QList<Node> found;
    if (!context) {
        return found;
    }
    // Relative paths such as "cac:Party/cbc:Name" are evaluated from this node.
    xpath_->node = context;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(xml_text(path), xpath_);
    if (result && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            Node node = result->nodesetval->nodeTab[i];
            if (node->type == XML_ELEMENT_NODE) {
                found << node;
                // Every match is marked read, including those node() then drops: asking for the
                // first of several lines marks all of them.
                read_.insert(node);
            }
        }
    }
    xmlXPathFreeObject(result);
    return found;
}

XmlTree::Node XmlTree::node(Node context, const char* path)
{
    const QList<Node> found = nodes(context, path);
    return found.isEmpty() ? nullptr : found.first();
}

// An absent element and an element with empty text both give empty text; callers cannot tell them
// apart here.
QString XmlTree::text(Node context, const char* path)
{
    Node found = node(context, path);
    return found ? trimmed_content(found) : QString();
}

QString XmlTree::attribute(Node context, const char* path, const char* name)
{
    Node found = node(context, path);
    if (!found) {
        return {};
    }
    // The attribute is looked up by its plain name; when it is missing, libxml2 returns null,
    // which gives empty text.
    xmlChar* value = xmlGetProp(found, xml_text(name));
    const QString text = qt_text(value).trimmed();
    xmlFree(value);
    return text;
}

std::optional<Decimal> XmlTree::amount(Node context, const char* path)
{
    Node found = node(context, path);
    if (!found) {
        return std::nullopt;
    }
    // Whitespace around the number is trimmed before parsing; the error names the element's path,
    // for example "LegalMonetaryTotal/PayableAmount".
    const QString text = trimmed_content(found);
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value) {
        throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: „%2“ in %3 ist keine Zahl.")
                                .arg(source_, text, path_of(found)));
    }
    return value;
}

OptionalDate XmlTree::date(Node context, const char* path, const QString& format)
{
    Node found = node(context, path);
    if (!found) {
        return std::nullopt;
    }
    const QString text = trimmed_content(found);
    // The format must match exactly; a day that does not exist in its month also fails isValid and
    // throws.
    const QDate value = QDate::fromString(text, format);
    if (!value.isValid()) {
        throw EInvoiceError(QStringLiteral("„%1“ wird nicht gelesen: „%2“ in %3 ist kein Datum.")
                                .arg(source_, text, path_of(found)));
    }
    return value;
}

void XmlTree::consume(Node context)
{
    if (!context) {
        return;
    }
    // The context itself and each descendant element are marked, so unread() stays silent about
    // all their leaves.
    read_.insert(context);
    for (Node child = context->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            consume(child);
        }
    }
}

// Only leaves are reported, so an element that has element children is never listed, even if it
// also holds text. A read leaf is silent, and so is an unread leaf whose text is empty. Listed
// text is cut to 200 characters.
QStringList XmlTree::unread() const
{
    QStringList left;
    QList<Node> pending{root()};
    // Depth first, in document order.
    while (!pending.isEmpty()) {
        Node node = pending.takeLast();
        if (!has_element_children(node)) {
            const QString text = trimmed_content(node);
            if (!read_.count(node) && !text.isEmpty()) {
                left << QStringLiteral("%1 = „%2“").arg(path_of(node), text.left(200));
            }
            continue;
        }
        QList<Node> children;
        for (Node child = node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                // Children are prepended so that, appended as a block and taken from the end, the
                // first child comes off first and document order is kept.
                children.prepend(child);
            }
        }
        pending << children;
    }
    return left;
}

// The loop walks up only while both the node and its parent are elements, so the root element
// never enters the path.
QString XmlTree::path_of(Node node)
{
    QStringList names;
    for (; node && node->type == XML_ELEMENT_NODE && node->parent && node->parent->type == XML_ELEMENT_NODE;
         node = node->parent) {
        // Among siblings of the same name (the lines of an invoice) the note says which one.
        int position = 0;
        int count = 0;
        for (Node sibling = node->parent->children; sibling; sibling = sibling->next) {
            if (sibling->type == XML_ELEMENT_NODE && xmlStrEqual(sibling->name, node->name)) {
                ++count;
                // position is the 1-based index among siblings of the same local name; the third
                // of five InvoiceLine elements gives "InvoiceLine[3]".
                position = sibling == node ? count : position;
            }
        }
        const QString name = qt_text(node->name);
        names.prepend(count > 1 ? QStringLiteral("%1[%2]").arg(name).arg(position) : name);
    }
    // For the root the loop adds nothing, so its own name is returned; a null node gives an empty
    // string.
    return names.isEmpty() && node ? qt_text(node->name) : names.join(u'/');
}

}  // namespace tabulon
