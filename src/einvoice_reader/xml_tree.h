#pragma once

#include "invoice_parser/invoice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_set>

struct _xmlDoc;
struct _xmlNode;
struct _xmlXPathContext;

namespace tabulon {

// A received XML document, parsed once without network access, without a document type and
// without entity expansion, and asked by XPath with the UBL and CII prefixes bound (ubl, cn,
// cac, cbc; rsm, ram, udt, qdt). Every element a question touches is remembered, so that the
// reader can list afterwards what it did not take over instead of dropping it silently.
class XmlTree
{
public:
    using Node = _xmlNode*;

    // Larger documents are refused before libxml2 sees them; invoices with attachments stay far
    // below this.
    static constexpr qsizetype MAX_BYTES = 64 * 1024 * 1024;

    // Throws EInvoiceError naming `source` when the bytes are too large, not UTF-8, declare a
    // document type or entities, or are not well-formed XML.
    XmlTree(const QByteArray& bytes, const QString& source);
    ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    Node root() const;
    // The root element's local name and namespace URI.
    QString root_name() const;
    QString root_namespace() const;

    // The elements `path` selects below `context`, in document order; each counts as read.
    QList<Node> nodes(Node context, const char* path);
    // The first of them, or nullptr.
    Node node(Node context, const char* path);
    // The trimmed text of the first element selected; empty when there is none.
    QString text(Node context, const char* path);
    // An attribute of the first element selected; empty when there is none.
    QString attribute(Node context, const char* path, const char* name);
    // The text as a number; nothing when absent. Throws EInvoiceError when it is no number.
    std::optional<Decimal> amount(Node context, const char* path);
    // The text as a date in `format` (Qt's form, "yyyy-MM-dd" or "yyyyMMdd"); nothing when absent.
    // Throws EInvoiceError when it is no such date.
    OptionalDate date(Node context, const char* path, const QString& format);

    // Marks every element below `context` as read: parts the reader takes as a whole.
    void consume(Node context);

    // "element path = „text“" of every element with text that no question touched, in document
    // order, the path without the root and without namespace prefixes.
    QStringList unread() const;

    // The element's path below the root, for notes: "AccountingSupplierParty/Party/…", with the
    // position among same-named siblings where there are several ("InvoiceLine[2]/Note").
    static QString path_of(Node node);

private:
    _xmlDoc* doc_ = nullptr;
    _xmlXPathContext* xpath_ = nullptr;
    QString source_;
    std::unordered_set<Node> read_;
};

}  // namespace tabulon
