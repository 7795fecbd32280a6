/*
 * Flattens a UBL invoice into sorted "path = value" lines so that two invoices can be compared
 * term by term. business_terms parses the bytes with libxml2 and hands the root to collect, which
 * walks the element tree and emits one line per leaf element and per kept attribute, adding the
 * values Tabulon writes when the input leaves them out. complete then fills in further implied
 * terms across the whole list, and only after that is the list sorted. term_differences compares
 * two such lists as multisets and reports each surplus line marked "-" or "+". The helpers share
 * no state beyond their static regexes and lists.
 */
#include "business_terms.h"

#include "invoice_parser/vat_category.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDate>
#include <QMap>
#include <QRegularExpression>

#include <memory>

namespace tabulon::test {

namespace {

// libxml2 keeps the local name in node->name, so namespace prefixes such as cbc: or cac: never
// appear in the built paths.
QString name_of(const xmlNode* node)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(node->name));
}

// xmlNodeGetContent concatenates all descendant text into a freshly allocated string that must be
// released with xmlFree. Trimming keeps indentation or line breaks around a value from changing a
// term.
QString content_of(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(content)).trimmed();
    xmlFree(content);
    return text;
}

// Only plain decimals with digits on both sides of a point are touched: "42.00" becomes "42",
// "8.90" becomes "8.9" and "-0.50" becomes "-0.5". Integers such as "100", codes and dates are
// returned unchanged, so trailing zeros of an integer are never stripped.
QString normalised(QString value)
{
    static const QRegularExpression number(QStringLiteral("\\A-?[0-9]+\\.[0-9]+\\z"));
    if (number.match(value).hasMatch()) {
        // The match guarantees a point, so chopping zeros stops at the point at the latest.
        while (value.endsWith(u'0')) {
            value.chop(1);
        }
        // A value such as "7.0" is "7." after the loop; dropping the point leaves "7".
        if (value.endsWith(u'.')) {
            value.chop(1);
        }
    }
    return value;
}

// Paths Tabulon writes of its own, whatever the example says.
bool left_out(const QString& path)
{
    // Compared against the full path, so only the content line of exactly these elements is
    // suppressed; attributes on them are still emitted.
    static const QStringList own = {
        QStringLiteral("/Invoice/CustomizationID"),
        QStringLiteral("/Invoice/ProfileID"),
        QStringLiteral("/Invoice/PaymentMeans/CardAccount/NetworkID"),
    };
    return own.contains(path);
}

// Appends to out a line for each leaf element and for each attribute except currencyID and
// schemaLocation. Paths are local names joined by '/', with '@' before an attribute name. An
// element with element children produces no content line of its own; only its descendants do.
void collect(const xmlNode* node, const QString& path, QStringList& out)
{
    // A buyer's tax registration other than its VAT id is no business term.
    if (path == u"/Invoice/AccountingCustomerParty/Party/PartyTaxScheme") {
        QStringList scheme;
        collect(node, QStringLiteral("s"), scheme);
        if (!scheme.contains(QStringLiteral("s/TaxScheme/ID = VAT"))) {
            return;
        }
    }
    // Only element children count, so an element holding only text or comments is a leaf and gets
    // a content line.
    bool has_children = false;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            has_children = true;
            collect(child, path + u'/' + name_of(child), out);
        }
    }
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        // For example, a schemeID on a StandardItemIdentification ID yields
        // ".../StandardItemIdentification/ID@schemeID = value".
        const QString attribute_path = path + QStringLiteral("@") + name_of(reinterpret_cast<const xmlNode*>(attribute));
        if (attribute_path.endsWith(u"@currencyID") || attribute_path.endsWith(u"@schemaLocation")) {
            continue;
        }
        // On an attribute node, xmlNodeGetContent returns the attribute's value, again as a copy
        // to be freed.
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute));
        out << attribute_path + QStringLiteral(" = ") + QString::fromUtf8(reinterpret_cast<const char*>(value));
        xmlFree(value);
    }
    // An item without a description is described by its name, which Tabulon writes there.
    if (name_of(node) == u"Item") {
        bool described = false;
        QString item_name;
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                described = described || name_of(child) == u"Description";
                // If several Name children occur, the last one wins. With none, the added
                // description line has an empty value.
                item_name = name_of(child) == u"Name" ? content_of(child) : item_name;
            }
        }
        if (!described) {
            out << path + QStringLiteral("/Description = ") + item_name;
        }
    }
    // An exempt category without a reason or code gets the category's own, which Tabulon writes.
    if (path.endsWith(u"/TaxSubtotal/TaxCategory")) {
        QString category;
        bool reason = false;
        bool code = false;
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                // The last ID child wins; without one, category stays empty.
                category = name_of(child) == u"ID" ? content_of(child) : category;
                reason = reason || name_of(child) == u"TaxExemptionReason";
                code = code || name_of(child) == u"TaxExemptionReasonCode";
            }
        }
        // An unknown or empty category code gives a null pointer, and then nothing is added.
        const tabulon::VatCategory* known = tabulon::find_vat_category(category);
        if (known && known->exemption == tabulon::Exemption::Required) {
            if (!reason) {
                out << path + QStringLiteral("/TaxExemptionReason = ") + known->default_exemption_reason;
            }
            // The code line is added only when the category has a non-empty default code; the
            // reason line is added even if its default text is empty.
            if (!code && !known->default_exemption_code.isEmpty()) {
                out << path + QStringLiteral("/TaxExemptionReasonCode = ") + known->default_exemption_code;
            }
        }
    }
    // Must come after the attribute and completion steps: they add lines even for leaves, and
    // left_out suppresses only this content line.
    if (!has_children && !left_out(path)) {
        out << path + QStringLiteral(" = ") + normalised(content_of(node));
    }
}

// The value of the first line starting with `path = `; empty when there is none.
QString value_of(const QStringList& terms, const QString& path)
{
    // Including " = " in the prefix keeps a path from matching a longer path that merely starts
    // with it. A missing term and a term with an empty value both give an empty result.
    const QString prefix = path + QStringLiteral(" = ");
    for (const QString& term : terms) {
        if (term.startsWith(prefix)) {
            return term.mid(prefix.size());
        }
    }
    return {};
}

// A trading name that is not there is the registered name; so is an account without a name
// the seller's. Tabulon writes them out, the examples may not; the same for the delivery date of
// an invoice without period (the invoice date), the due date in words, totals of zero and the
// scheme of the seller's tax number.
void complete(QStringList& terms)
{
    // If the issue date is missing as well, the added delivery date line has an empty value.
    const QString issue_date = value_of(terms, QStringLiteral("/Invoice/IssueDate"));
    // The delivery date is implied only when neither a delivery date nor either bound of an
    // invoice period is present.
    if (value_of(terms, QStringLiteral("/Invoice/Delivery/ActualDeliveryDate")).isEmpty()
        && value_of(terms, QStringLiteral("/Invoice/InvoicePeriod/StartDate")).isEmpty()
        && value_of(terms, QStringLiteral("/Invoice/InvoicePeriod/EndDate")).isEmpty()) {
        terms << QStringLiteral("/Invoice/Delivery/ActualDeliveryDate = ") + issue_date;
    }
    const QString due = value_of(terms, QStringLiteral("/Invoice/DueDate"));
    if (value_of(terms, QStringLiteral("/Invoice/PaymentTerms/Note")).isEmpty() && !due.isEmpty()) {
        // A yyyy-MM-dd due date is rewritten as dd.MM.yyyy after "Fällig am ". A due date that
        // does not parse gives an invalid QDate, whose toString is empty, so only the prefix
        // remains.
        terms << QStringLiteral("/Invoice/PaymentTerms/Note = Fällig am ")
                     + QDate::fromString(due, u"yyyy-MM-dd").toString(u"dd.MM.yyyy");
    }
    // Runs after normalised has shortened the values, so "0.00" has already become "0" and "-0.00"
    // has become "-0"; the anchors match those two forms only, against the whole line including
    // its path.
    static const QRegularExpression zero_total(
        QStringLiteral("\\A/Invoice/LegalMonetaryTotal/(AllowanceTotalAmount|ChargeTotalAmount|PrepaidAmount|PayableRoundingAmount) = -?0\\z"));
    terms.removeIf([](const QString& term) { return zero_total.match(term).hasMatch(); });
    for (QString& term : terms) {
        static const QString tax_scheme = QStringLiteral("/Invoice/AccountingSupplierParty/Party/PartyTaxScheme/TaxScheme/ID = ");
        // Any seller tax scheme ID other than VAT is rewritten to FC, so every such scheme
        // compares equal.
        if (term.startsWith(tax_scheme) && term != tax_scheme + QStringLiteral("VAT")) {
            term = tax_scheme + QStringLiteral("FC");
        }
    }
    // A party without a trading name gets its registration name. If that is missing too, the added
    // line has an empty value.
    for (const char* party : {"/Invoice/AccountingSupplierParty/Party", "/Invoice/AccountingCustomerParty/Party"}) {
        const QString base = QString::fromLatin1(party);
        if (value_of(terms, base + QStringLiteral("/PartyName/Name")).isEmpty()) {
            terms << base + QStringLiteral("/PartyName/Name = ")
                         + value_of(terms, base + QStringLiteral("/PartyLegalEntity/RegistrationName"));
        }
    }
    const QString seller = value_of(terms, QStringLiteral("/Invoice/AccountingSupplierParty/Party/PartyLegalEntity/RegistrationName"));
    // Account IDs and account names are counted rather than paired. With three IDs and one name,
    // two name lines carrying the seller's registration name are added. Which account lacked the
    // name does not matter, because the lists are sorted and compared without regard to order.
    const qsizetype accounts = terms.filter(QRegularExpression(QStringLiteral("\\A/Invoice/PaymentMeans/PayeeFinancialAccount/ID = "))).size();
    const qsizetype named = terms.filter(QRegularExpression(QStringLiteral("\\A/Invoice/PaymentMeans/PayeeFinancialAccount/Name = "))).size();
    for (qsizetype i = named; i < accounts; ++i) {
        terms << QStringLiteral("/Invoice/PaymentMeans/PayeeFinancialAccount/Name = ") + seller;
    }
}

}  // namespace

QStringList business_terms(const QByteArray& ubl)
{
    // XML_PARSE_NONET keeps the parser from fetching anything over the network, and
    // XML_PARSE_NOBLANKS drops whitespace-only text nodes. The unique_ptr frees the document on
    // every return path.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(ubl.constData(), static_cast<int>(ubl.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS),
        &xmlFreeDoc);
    QStringList terms;
    // Unparseable input yields an empty list, which then differs in every line from any non-empty
    // expected list.
    if (!doc) {
        return terms;
    }
    // The root's own name is not checked; every path starts with "/Invoice", whatever the root
    // element is called.
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    collect(root, QStringLiteral("/Invoice"), terms);
    // complete reads and rewrites lines that collect produced, so it must run after collect and
    // before the sort.
    complete(terms);
    terms.sort();
    return terms;
}

// Counts each line in expected up and each line in actual down. A line that is twice in expected
// and once in actual ends at 1 and is reported once as "- line".
QStringList term_differences(const QStringList& expected, const QStringList& actual)
{
    // QMap iterates in key order, so the differences come out sorted by term, with a line's "-"
    // and "+" entries kept together.
    QMap<QString, int> balance;
    for (const QString& term : expected) {
        ++balance[term];
    }
    for (const QString& term : actual) {
        --balance[term];
    }
    QStringList out;
    for (auto it = balance.cbegin(); it != balance.cend(); ++it) {
        for (int i = 0; i < it.value(); ++i) {
            out << QStringLiteral("- ") + it.key();
        }
        // Counts down from zero, so a balance of -2 gives two "+" lines.
        for (int i = 0; i > it.value(); --i) {
            out << QStringLiteral("+ ") + it.key();
        }
    }
    return out;
}

}  // namespace tabulon::test
