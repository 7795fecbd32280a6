/*
 * Turns a UBL invoice into the inputs of a spreadsheet-driven company setup: a workbook with one
 * sheet "Rechnung", a fixed-cells mapping YAML that says which cell holds which field, and a
 * config YAML with the seller and the output formats. write_suite_company reads every value
 * through Reader (XPath over the UBL bytes) and writes it to the workbook through Sheet. In the
 * same pass it appends the matching mapping entry, so the cell layout and the mapping come from
 * one list. Header fields fill column B from row 1, document allowances and charges start at
 * FIRST_ALLOWANCE_ROW, and lines start at FIRST_LINE_ROW, with one row per entry. After the
 * workbook is saved, the tax, notes and attachments blocks are appended to the mapping, and
 * embedded attachments are unpacked into subfolders of the target folder.
 */
#include "suite_company.h"

#include "xlsx_builder.h"
#include "xml_query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <functional>
#include <vector>

namespace tabulon::test {

namespace {

// Row of the first invoice line. It lies below both the header block, which fills B1 to B71 with
// one row per entry of header_fields, and the document allowances that start at row 80.
constexpr int FIRST_LINE_ROW = 100;
// Row of the first document-level allowance or charge, below the 71 header rows.
constexpr int FIRST_ALLOWANCE_ROW = 80;

// A YAML scalar in double quotes, whatever it holds.
QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        // Quote and backslash are escaped so the scalar ends only at the closing quote. Line
        // breaks and tabs become escape sequences so the value stays on one YAML line. Example:
        // a"b becomes "a\"b".
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else if (c == u'\r') {
            out += QStringLiteral("\\r");
        } else if (c == u'\t') {
            out += QStringLiteral("\\t");
        } else {
            out += c;
        }
    }
    return out + u'"';
}

// Converts a 1-based column number to spreadsheet letters with no zero digit: 1 gives A, 26 gives
// Z, and 28 gives AB, because 27 % 26 gives B and then 27 / 26 = 1 puts A in front. Zero or a
// negative number gives an empty string.
QString column_letters(int column)
{
    QString letters;
    // Subtracting 1 before both the remainder and the division is what keeps 26 as the single
    // letter Z instead of carrying into a second letter.
    for (; column > 0; column = (column - 1) / 26) {
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    }
    return letters;
}

// Thin writer over the workbook builder that turns a UBL text into a typed cell at an A1 address.
// It holds a reference, so the builder must outlive it.
class Sheet
{
public:
    explicit Sheet(XlsxBuilder& book) : book_(book) {}

    // A value the way its kind asks: dates as dates, numbers as numbers (zero as text, which the
    // reader keeps where a number 0 would count as empty), texts as texts.
    enum class Kind { Text, Number, Date };

    void put(const QString& a1, const QString& value, Kind kind)
    {
        // Missing UBL values arrive as empty strings; skipping them leaves the cell blank instead
        // of writing an empty text.
        if (value.isEmpty()) {
            return;
        }
        const QByteArray address = a1.toUtf8();
        const QByteArray text = value.toUtf8();
        switch (kind) {
        // UBL dates are in ISO form, which this format string parses.
        case Kind::Date: book_.date(address.constData(), QDate::fromString(value, u"yyyy-MM-dd")); break;
        case Kind::Number:
            // Values such as 0.00 or -0 also compare equal to 0.0 and end up as the text "0".
            if (value.toDouble() == 0.0) {
                book_.text(address.constData(), "0");
            } else {
                book_.number(address.constData(), value.toDouble());
            }
            break;
        case Kind::Text: book_.text(address.constData(), text.constData()); break;
        }
    }

private:
    XlsxBuilder& book_;
};

// One header field: the mapping key, the absolute UBL XPath it is read from, and how its cell is
// typed.
struct Field {
    const char* key;
    const char* path;
    Sheet::Kind kind = Sheet::Kind::Text;
};

// Root prefix for the XPaths built in the helpers below; header_fields spells its paths out in
// full.
const QString INV = QStringLiteral("/inv:Invoice");

// Each entry becomes one row in column B in this order, so inserting or reordering entries moves
// every following field to another cell; the mapping moves with it because it is written from the
// same list. Predicates split lookalike elements: the TaxTotal with subtotals gives vat_amount,
// and the one without gives the tax-currency amount. A PartyIdentification with a schemeID is
// buyer_identifier, and one without is buyer_id. Document references with type code 130 are the
// invoiced object and are left out of the attachments.
std::vector<Field> header_fields()
{
    using K = Sheet::Kind;
    return {
        {"invoice_number", "/inv:Invoice/cbc:ID"},
        {"invoice_date", "/inv:Invoice/cbc:IssueDate", K::Date},
        {"due_date", "/inv:Invoice/cbc:DueDate", K::Date},
        {"document_type", "/inv:Invoice/cbc:InvoiceTypeCode"},
        {"delivery_date", "/inv:Invoice/cac:Delivery/cbc:ActualDeliveryDate", K::Date},
        {"order_reference", "/inv:Invoice/cac:OrderReference/cbc:ID"},
        {"sales_order_reference", "/inv:Invoice/cac:OrderReference/cbc:SalesOrderID"},
        {"leitweg_id", "/inv:Invoice/cbc:BuyerReference"},
        {"contract_reference", "/inv:Invoice/cac:ContractDocumentReference/cbc:ID"},
        {"project_reference", "/inv:Invoice/cac:ProjectReference/cbc:ID"},
        {"buyer_accounting_reference", "/inv:Invoice/cbc:AccountingCost"},
        {"preceding_invoice_number", "/inv:Invoice/cac:BillingReference[1]/cac:InvoiceDocumentReference/cbc:ID"},
        {"preceding_invoice_date", "/inv:Invoice/cac:BillingReference[1]/cac:InvoiceDocumentReference/cbc:IssueDate", K::Date},
        {"period_start", "/inv:Invoice/cac:InvoicePeriod/cbc:StartDate", K::Date},
        {"period_end", "/inv:Invoice/cac:InvoicePeriod/cbc:EndDate", K::Date},
        {"tax_point_code", "/inv:Invoice/cac:InvoicePeriod/cbc:DescriptionCode"},
        {"tax_point_date", "/inv:Invoice/cbc:TaxPointDate", K::Date},
        {"tax_currency", "/inv:Invoice/cbc:TaxCurrencyCode"},
        {"vat_amount_tax_currency", "/inv:Invoice/cac:TaxTotal[not(cac:TaxSubtotal)]/cbc:TaxAmount", K::Number},
        {"vat_amount", "/inv:Invoice/cac:TaxTotal[cac:TaxSubtotal]/cbc:TaxAmount", K::Number},
        {"net_total", "/inv:Invoice/cac:LegalMonetaryTotal/cbc:LineExtensionAmount", K::Number},
        {"gross_total", "/inv:Invoice/cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", K::Number},
        {"prepaid_amount", "/inv:Invoice/cac:LegalMonetaryTotal/cbc:PrepaidAmount", K::Number},
        {"rounding_amount", "/inv:Invoice/cac:LegalMonetaryTotal/cbc:PayableRoundingAmount", K::Number},
        {"payment_terms", "/inv:Invoice/cac:PaymentTerms/cbc:Note"},
        {"buyer_name", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName"},
        {"buyer_trading_name", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PartyName/cbc:Name"},
        {"buyer_street", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cbc:StreetName"},
        {"buyer_address_line2", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cbc:AdditionalStreetName"},
        {"buyer_address_line3", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cac:AddressLine/cbc:Line"},
        {"buyer_postcode", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cbc:PostalZone"},
        {"buyer_city", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cbc:CityName"},
        {"buyer_subdivision", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cbc:CountrySubentity"},
        {"buyer_country", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PostalAddress/cac:Country/cbc:IdentificationCode"},
        {"buyer_id", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PartyIdentification[not(cbc:ID/@schemeID)]/cbc:ID"},
        {"buyer_identifier", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PartyIdentification[cbc:ID/@schemeID]/cbc:ID"},
        {"buyer_identifier_scheme", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PartyIdentification/cbc:ID/@schemeID"},
        {"buyer_tax_id", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PartyTaxScheme/cbc:CompanyID"},
        {"buyer_company_id", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID"},
        {"buyer_company_id_scheme", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:CompanyID/@schemeID"},
        {"buyer_electronic_address", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cbc:EndpointID"},
        {"buyer_electronic_address_scheme", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cbc:EndpointID/@schemeID"},
        {"buyer_email", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:Contact/cbc:ElectronicMail"},
        {"buyer_contact", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:Contact/cbc:Name"},
        {"buyer_phone", "/inv:Invoice/cac:AccountingCustomerParty/cac:Party/cac:Contact/cbc:Telephone"},
        {"payee_name", "/inv:Invoice/cac:PayeeParty/cac:PartyName/cbc:Name"},
        {"payee_id", "/inv:Invoice/cac:PayeeParty/cac:PartyIdentification/cbc:ID"},
        {"payee_id_scheme", "/inv:Invoice/cac:PayeeParty/cac:PartyIdentification/cbc:ID/@schemeID"},
        {"payee_company_id", "/inv:Invoice/cac:PayeeParty/cac:PartyLegalEntity/cbc:CompanyID"},
        {"payment_means_code", "/inv:Invoice/cac:PaymentMeans[1]/cbc:PaymentMeansCode"},
        {"payment_means_text", "/inv:Invoice/cac:PaymentMeans[1]/cbc:PaymentMeansCode/@name"},
        {"remittance_information", "/inv:Invoice/cac:PaymentMeans[1]/cbc:PaymentID"},
        {"mandate_reference", "/inv:Invoice/cac:PaymentMeans[1]/cac:PaymentMandate/cbc:ID"},
        {"debited_account", "/inv:Invoice/cac:PaymentMeans[1]/cac:PaymentMandate/cac:PayerFinancialAccount/cbc:ID"},
        {"card_number", "/inv:Invoice/cac:PaymentMeans[1]/cac:CardAccount/cbc:PrimaryAccountNumberID"},
        {"card_holder", "/inv:Invoice/cac:PaymentMeans[1]/cac:CardAccount/cbc:HolderName"},
        {"deliver_to_name", "/inv:Invoice/cac:Delivery/cac:DeliveryParty/cac:PartyName/cbc:Name"},
        {"deliver_to_location_id", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cbc:ID"},
        {"deliver_to_location_scheme", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cbc:ID/@schemeID"},
        {"deliver_to_street", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cac:Address/cbc:StreetName"},
        {"deliver_to_address_line2", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cac:Address/cbc:AdditionalStreetName"},
        {"deliver_to_address_line3", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cac:Address/cac:AddressLine/cbc:Line"},
        {"deliver_to_postcode", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cac:Address/cbc:PostalZone"},
        {"deliver_to_city", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cac:Address/cbc:CityName"},
        {"deliver_to_subdivision", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cac:Address/cbc:CountrySubentity"},
        {"deliver_to_country", "/inv:Invoice/cac:Delivery/cac:DeliveryLocation/cac:Address/cac:Country/cbc:IdentificationCode"},
        {"tender_reference", "/inv:Invoice/cac:OriginatorDocumentReference/cbc:ID"},
        {"receiving_advice_reference", "/inv:Invoice/cac:ReceiptDocumentReference/cbc:ID"},
        {"despatch_advice_reference", "/inv:Invoice/cac:DespatchDocumentReference/cbc:ID"},
        {"invoiced_object", "/inv:Invoice/cac:AdditionalDocumentReference[cbc:DocumentTypeCode='130']/cbc:ID"},
        {"invoiced_object_scheme", "/inv:Invoice/cac:AdditionalDocumentReference[cbc:DocumentTypeCode='130']/cbc:ID/@schemeID"},
    };
}

// One line column: the mapping key, an XPath relative to an InvoiceLine that is appended to its
// "…[i]/" prefix, and the cell kind.
struct Column {
    const char* key;
    const char* path;  // relative to the line
    Sheet::Kind kind = Sheet::Kind::Text;
};

// The order here fixes the letters: the 31 entries take A to AE, and the allowance, charge and
// attribute columns follow them. Only the first two commodity classifications of a line are
// carried over, as classification and classification_2.
std::vector<Column> line_columns()
{
    using K = Sheet::Kind;
    return {
        {"position", "cbc:ID"},
        {"description", "cac:Item/cbc:Name"},
        {"item_description", "cac:Item/cbc:Description"},
        {"quantity", "cbc:InvoicedQuantity", K::Number},
        {"unit", "cbc:InvoicedQuantity/@unitCode"},
        {"unit_price", "cac:Price/cbc:PriceAmount", K::Number},
        {"line_total", "cbc:LineExtensionAmount", K::Number},
        {"vat_rate", "cac:Item/cac:ClassifiedTaxCategory/cbc:Percent", K::Number},
        {"vat_category", "cac:Item/cac:ClassifiedTaxCategory/cbc:ID"},
        {"note", "cbc:Note"},
        {"article_id", "cac:Item/cac:SellersItemIdentification/cbc:ID"},
        {"buyer_item_id", "cac:Item/cac:BuyersItemIdentification/cbc:ID"},
        {"standard_item_id", "cac:Item/cac:StandardItemIdentification/cbc:ID"},
        {"standard_item_scheme", "cac:Item/cac:StandardItemIdentification/cbc:ID/@schemeID"},
        {"classification", "cac:Item/cac:CommodityClassification[1]/cbc:ItemClassificationCode"},
        {"classification_list", "cac:Item/cac:CommodityClassification[1]/cbc:ItemClassificationCode/@listID"},
        {"classification_version", "cac:Item/cac:CommodityClassification[1]/cbc:ItemClassificationCode/@listVersionID"},
        {"classification_2", "cac:Item/cac:CommodityClassification[2]/cbc:ItemClassificationCode"},
        {"classification_list_2", "cac:Item/cac:CommodityClassification[2]/cbc:ItemClassificationCode/@listID"},
        {"classification_version_2", "cac:Item/cac:CommodityClassification[2]/cbc:ItemClassificationCode/@listVersionID"},
        {"origin_country", "cac:Item/cac:OriginCountry/cbc:IdentificationCode"},
        {"gross_price", "cac:Price/cac:AllowanceCharge/cbc:BaseAmount", K::Number},
        {"price_discount", "cac:Price/cac:AllowanceCharge/cbc:Amount", K::Number},
        {"base_quantity", "cac:Price/cbc:BaseQuantity", K::Number},
        {"base_quantity_unit", "cac:Price/cbc:BaseQuantity/@unitCode"},
        {"order_line_reference", "cac:OrderLineReference/cbc:LineID"},
        {"object_id", "cac:DocumentReference/cbc:ID"},
        {"object_scheme", "cac:DocumentReference/cbc:ID/@schemeID"},
        {"accounting_reference", "cbc:AccountingCost"},
        {"period_start", "cac:InvoicePeriod/cbc:StartDate", K::Date},
        {"period_end", "cac:InvoicePeriod/cbc:EndDate", K::Date},
    };
}

// XPath access to the UBL bytes through XmlQuery; paths are handed over as UTF-8.
class Reader
{
public:
    explicit Reader(const QByteArray& ubl) : query_(ubl) {}

    QString text(const QString& path) const
    {
        const QStringList all = query_.texts(path.toUtf8().constData());
        // Returns the first match only, trimmed. No match gives a null QString, which every caller
        // here treats as absent through isEmpty.
        return all.isEmpty() ? QString() : all.first().trimmed();
    }
    // Returns all matches, untrimmed, in document order.
    QStringList texts(const QString& path) const { return query_.texts(path.toUtf8().constData()); }
    qsizetype count(const QString& path) const { return query_.count(path.toUtf8().constData()); }

private:
    XmlQuery query_;
};

// Appends the postal address found under the XPath address, one "key: value" line per part at the
// given indent. Parts that are missing or blank are left out rather than written empty.
void write_party_address(QString& yaml, const Reader& ubl, const QString& address, const char* indent)
{
    const QString in = QString::fromLatin1(indent);
    const std::pair<const char*, const char*> parts[] = {
        {"street", "cbc:StreetName"},       {"address_line2", "cbc:AdditionalStreetName"},
        {"address_line3", "cac:AddressLine/cbc:Line"}, {"postcode", "cbc:PostalZone"},
        {"city", "cbc:CityName"},           {"subdivision", "cbc:CountrySubentity"},
        {"country_code", "cac:Country/cbc:IdentificationCode"},
    };
    for (const auto& [key, path] : parts) {
        const QString value = ubl.text(address + u'/' + QString::fromLatin1(path));
        if (!value.isEmpty()) {
            yaml += in + QString::fromLatin1(key) + QStringLiteral(": ") + quoted(value) + u'\n';
        }
    }
}

// Builds the seller block of config.yaml from the supplier party, plus payment means, payee
// accounts and the tax representative, which UBL keeps outside the party. Scalar keys go through
// put and are dropped when empty. List entries always write every field, writing empty ones as "".
QString seller_yaml(const Reader& ubl)
{
    const QString party = INV + QStringLiteral("/cac:AccountingSupplierParty/cac:Party");
    QString yaml = QStringLiteral("seller:\n");
    const auto put = [&](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            yaml += QStringLiteral("  %1: %2\n").arg(QString::fromLatin1(key), quoted(value));
        }
    };
    put("name", ubl.text(party + QStringLiteral("/cac:PartyLegalEntity/cbc:RegistrationName")));
    put("trading_name", ubl.text(party + QStringLiteral("/cac:PartyName/cbc:Name")));
    write_party_address(yaml, ubl, party + QStringLiteral("/cac:PostalAddress"), "  ");
    // The tax scheme ID decides the key: the VAT scheme gives tax_id, and any other scheme gives
    // tax_number.
    put("tax_id", ubl.text(party + QStringLiteral("/cac:PartyTaxScheme[cac:TaxScheme/cbc:ID='VAT']/cbc:CompanyID")));
    put("tax_number", ubl.text(party + QStringLiteral("/cac:PartyTaxScheme[cac:TaxScheme/cbc:ID!='VAT']/cbc:CompanyID")));
    put("company_id", ubl.text(party + QStringLiteral("/cac:PartyLegalEntity/cbc:CompanyID")));
    put("company_id_scheme", ubl.text(party + QStringLiteral("/cac:PartyLegalEntity/cbc:CompanyID/@schemeID")));
    put("legal_info", ubl.text(party + QStringLiteral("/cac:PartyLegalEntity/cbc:CompanyLegalForm")));
    put("contact_name", ubl.text(party + QStringLiteral("/cac:Contact/cbc:Name")));
    put("contact_email", ubl.text(party + QStringLiteral("/cac:Contact/cbc:ElectronicMail")));
    put("contact_phone", ubl.text(party + QStringLiteral("/cac:Contact/cbc:Telephone")));
    put("electronic_address", ubl.text(party + QStringLiteral("/cbc:EndpointID")));
    put("electronic_address_scheme", ubl.text(party + QStringLiteral("/cbc:EndpointID/@schemeID")));
    // An identification with scheme SEPA is taken as the creditor ID, and all others go to the
    // identifiers list below, so none appears in both.
    put("creditor_id", ubl.text(party + QStringLiteral("/cac:PartyIdentification[cbc:ID/@schemeID='SEPA']/cbc:ID")));
    const QString ids = party + QStringLiteral("/cac:PartyIdentification[not(cbc:ID/@schemeID='SEPA')]");
    if (const qsizetype count = ubl.count(ids); count > 0) {
        yaml += QStringLiteral("  identifiers:\n");
        for (qsizetype i = 1; i <= count; ++i) {
            // No parentheses are needed here: all these elements are siblings under the one Party,
            // so [i] counts the i-th member of the filtered set.
            const QString id = QStringLiteral("%1[%2]/cbc:ID").arg(ids).arg(i);
            yaml += QStringLiteral("    - {id: %1, scheme: %2}\n").arg(quoted(ubl.text(id)), quoted(ubl.text(id + QStringLiteral("/@schemeID"))));
        }
    }
    // Only the first PaymentMeans supplies the code.
    put("payment_means_code", ubl.text(INV + QStringLiteral("/cac:PaymentMeans[1]/cbc:PaymentMeansCode")));
    const QString accounts = INV + QStringLiteral("/cac:PaymentMeans/cac:PayeeFinancialAccount");
    if (const qsizetype count = ubl.count(accounts); count > 0) {
        yaml += QStringLiteral("  accounts:\n");
        for (qsizetype i = 1; i <= count; ++i) {
            // The parentheses make [i] count over all accounts of all PaymentMeans together.
            // Without them, [i] would apply within each PaymentMeans, and i = 2 would find nothing
            // when each holds a single account.
            const QString account = QStringLiteral("(%1)[%2]").arg(accounts).arg(i);
            yaml += QStringLiteral("    - {iban: %1, bic: %2, account_holder: %3}\n")
                        .arg(quoted(ubl.text(account + QStringLiteral("/cbc:ID"))),
                             quoted(ubl.text(account + QStringLiteral("/cac:FinancialInstitutionBranch/cbc:ID"))),
                             quoted(ubl.text(account + QStringLiteral("/cbc:Name"))));
        }
    }
    const QString representative = INV + QStringLiteral("/cac:TaxRepresentativeParty");
    // Written only when the UBL names a tax representative. Its name and tax_id are then always
    // written, followed by its address one indent level deeper.
    if (ubl.count(representative) > 0) {
        yaml += QStringLiteral("  tax_representative:\n    name: %1\n    tax_id: %2\n")
                    .arg(quoted(ubl.text(representative + QStringLiteral("/cac:PartyName/cbc:Name"))),
                         quoted(ubl.text(representative + QStringLiteral("/cac:PartyTaxScheme/cbc:CompanyID"))));
        write_party_address(yaml, ubl, representative + QStringLiteral("/cac:PostalAddress"), "    ");
    }
    return yaml;
}

QString notes_yaml(const Reader& ubl)
{
    const QStringList notes = ubl.texts(INV + QStringLiteral("/cbc:Note"));
    // With no notes this returns an empty string, so the mapping gets no notes key at all.
    if (notes.isEmpty()) {
        return {};
    }
    QString yaml = QStringLiteral("notes:\n");
    for (const QString& note : notes) {
        // A note of the form #ABC#text is split into subject code ABC and the text.
        // DotMatchesEverything lets the text run across line breaks, and \A and \z anchor the
        // whole note. Notes of any other form are written whole and untrimmed.
        static const QRegularExpression coded(QStringLiteral("\\A#([A-Z]{3})#(.*)\\z"), QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = coded.match(note);
        // The code is three capital letters by the pattern, so it can be written unquoted.
        yaml += match.hasMatch() ? QStringLiteral("  - {text: %1, subject_code: %2}\n").arg(quoted(match.captured(2)), match.captured(1))
                                 : QStringLiteral("  - {text: %1}\n").arg(quoted(note));
    }
    return yaml;
}

// Lists each additional document reference that is not an invoiced object (type code 130, which is
// mapped in the header) and unpacks embedded files into folder.
QString attachments_yaml(const Reader& ubl, const QString& folder)
{
    const QString references = INV + QStringLiteral("/cac:AdditionalDocumentReference[not(cbc:DocumentTypeCode='130')]");
    const qsizetype count = ubl.count(references);
    if (count == 0) {
        return {};
    }
    QString yaml = QStringLiteral("attachments:\n");
    for (qsizetype i = 1; i <= count; ++i) {
        // (…)[i] picks the i-th reference of the filtered set, matching the count taken above.
        const QString reference = QStringLiteral("(%1)[%2]").arg(references).arg(i);
        yaml += QStringLiteral("  - id: %1\n").arg(quoted(ubl.text(reference + QStringLiteral("/cbc:ID"))));
        const QString description = ubl.text(reference + QStringLiteral("/cbc:DocumentDescription"));
        if (!description.isEmpty()) {
            yaml += QStringLiteral("    description: %1\n").arg(quoted(description));
        }
        const QString uri = ubl.text(reference + QStringLiteral("/cac:Attachment/cac:ExternalReference/cbc:URI"));
        if (!uri.isEmpty()) {
            yaml += QStringLiteral("    uri: %1\n").arg(quoted(uri));
        }
        const QString binary = reference + QStringLiteral("/cac:Attachment/cbc:EmbeddedDocumentBinaryObject");
        const QString filename = ubl.text(binary + QStringLiteral("/@filename"));
        if (!filename.isEmpty()) {
            // Each attachment gets its own folder anhang_i, so two files with the same name do not
            // overwrite each other. QFileInfo::fileName keeps only the last component of the
            // filename attribute, so the file lands inside that folder. Example: i = 2 and
            // filename a/b.pdf give anhang_2/b.pdf.
            const QString relative = QStringLiteral("anhang_%1/%2").arg(i).arg(QFileInfo(filename).fileName());
            QDir(folder).mkpath(QStringLiteral("anhang_%1").arg(i));
            QFile file(QDir(folder).filePath(relative));
            // If the file cannot be opened, nothing is written, but the YAML entry below still
            // names it.
            if (file.open(QIODevice::WriteOnly)) {
                // The embedded content is base64 text; Reader::text has already trimmed
                // surrounding whitespace before decoding.
                file.write(QByteArray::fromBase64(ubl.text(binary).toLatin1()));
            }
            yaml += QStringLiteral("    file: %1\n").arg(quoted(relative));
        }
    }
    return yaml;
}

// The invoice's main category is that of the first tax subtotal. Exemption reason and code of a
// subtotal in that category go directly under tax, while those of other categories go into an
// exemptions map keyed by the category code. Subtotals with neither reason nor code are skipped.
// Example: subtotals S without a reason and E with reason "frei" give category "S" and exemptions:
// E: {reason: "frei", code: ""}.
QString tax_yaml(const Reader& ubl)
{
    const QString main = ubl.text(INV + QStringLiteral("/cac:TaxTotal/cac:TaxSubtotal[1]/cac:TaxCategory/cbc:ID"));
    QString yaml = QStringLiteral("tax:\n  category: %1\n").arg(quoted(main));
    const QString subtotals = INV + QStringLiteral("/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory");
    QString exemptions;
    // The count is evaluated again on each pass, and the (…)[i] form counts categories across all
    // subtotals.
    for (qsizetype i = 1; i <= ubl.count(subtotals); ++i) {
        const QString category = QStringLiteral("(%1)[%2]").arg(subtotals).arg(i);
        const QString reason = ubl.text(category + QStringLiteral("/cbc:TaxExemptionReason"));
        const QString code = ubl.text(category + QStringLiteral("/cbc:TaxExemptionReasonCode"));
        if (reason.isEmpty() && code.isEmpty()) {
            continue;
        }
        const QString code_of_category = ubl.text(category + QStringLiteral("/cbc:ID"));
        if (code_of_category == main) {
            yaml += QStringLiteral("  exemption_reason: %1\n  exemption_code: %2\n").arg(quoted(reason), quoted(code));
        } else {
            exemptions += QStringLiteral("    %1: {reason: %2, code: %3}\n").arg(code_of_category, quoted(reason), quoted(code));
        }
    }
    if (!exemptions.isEmpty()) {
        yaml += QStringLiteral("  exemptions:\n") + exemptions;
    }
    return yaml;
}

}  // namespace

// Writes the three files into folder and returns their paths. Failing to open the mapping or
// config file is not reported, and the paths are returned anyway. Attachments are unpacked while
// the mapping is completed, after the workbook has been saved.
SuiteCompany write_suite_company(const QByteArray& ubl_bytes, const QString& folder)
{
    const Reader ubl(ubl_bytes);
    const QDir dir(folder);
    SuiteCompany company{dir.filePath(QStringLiteral("rechnung.xlsx")), dir.filePath(QStringLiteral("config.yaml")),
                         dir.filePath(QStringLiteral("excel_mapping.yaml"))};
    XlsxBuilder book(company.workbook);
    book.sheet("Rechnung");
    Sheet sheet(book);

    QString mapping = QStringLiteral("mode: fixed_cells\nsheet: Rechnung\nfields:\n");
    int row = 1;
    // Each header field takes the next row of column B. The mapping entry is written even when the
    // UBL has no value, and that cell then stays blank.
    for (const Field& field : header_fields()) {
        const QString cell = QStringLiteral("B%1").arg(row++);
        mapping += QStringLiteral("  %1: %2\n").arg(QString::fromLatin1(field.key), cell);
        sheet.put(cell, ubl.text(QString::fromLatin1(field.path)), field.kind);
    }

    // Document discounts and surcharges, a discount as a negative amount and percentage.
    const QString charges = INV + QStringLiteral("/cac:AllowanceCharge");
    mapping += QStringLiteral("allowances_charges:\n  start_row: %1\n  columns: {reason: A, reason_code: B, amount: C, "
                              "percent: D, base: E, vat_rate: F, vat_category: G}\n")
                   .arg(FIRST_ALLOWANCE_ROW);
    // Document-level entries are siblings under Invoice, so "%1[%2]" selects the i-th. Entry i
    // goes to row FIRST_ALLOWANCE_ROW + i − 1, so the first lands at row 80.
    for (qsizetype i = 1; i <= ubl.count(charges); ++i) {
        const QString entry = QStringLiteral("%1[%2]/").arg(charges).arg(i);
        // Anything other than the literal "true" counts as an allowance.
        const bool charge = ubl.text(entry + QStringLiteral("cbc:ChargeIndicator")) == u"true";
        const QString sign = charge ? QString() : QStringLiteral("-");
        const int at = FIRST_ALLOWANCE_ROW + static_cast<int>(i) - 1;
        const auto signed_number = [&](const QString& value) {
            // Empty and zero values stay as they are, so there is never a "-" without digits and
            // never a "-0". Example: an allowance amount of 10.00 becomes -10.00, and a percentage
            // of 5 becomes -5. Base amount, VAT rate and category are not signed.
            return value.isEmpty() || value.toDouble() == 0.0 ? value : sign + value;
        };
        sheet.put(QStringLiteral("A%1").arg(at), ubl.text(entry + QStringLiteral("cbc:AllowanceChargeReason")), Sheet::Kind::Text);
        sheet.put(QStringLiteral("B%1").arg(at), ubl.text(entry + QStringLiteral("cbc:AllowanceChargeReasonCode")), Sheet::Kind::Text);
        sheet.put(QStringLiteral("C%1").arg(at), signed_number(ubl.text(entry + QStringLiteral("cbc:Amount"))), Sheet::Kind::Number);
        sheet.put(QStringLiteral("D%1").arg(at), signed_number(ubl.text(entry + QStringLiteral("cbc:MultiplierFactorNumeric"))), Sheet::Kind::Number);
        sheet.put(QStringLiteral("E%1").arg(at), ubl.text(entry + QStringLiteral("cbc:BaseAmount")), Sheet::Kind::Number);
        sheet.put(QStringLiteral("F%1").arg(at), ubl.text(entry + QStringLiteral("cac:TaxCategory/cbc:Percent")), Sheet::Kind::Number);
        sheet.put(QStringLiteral("G%1").arg(at), ubl.text(entry + QStringLiteral("cac:TaxCategory/cbc:ID")), Sheet::Kind::Text);
    }

    // The lines, with up to three discounts and three surcharges each.
    QStringList columns;
    int column = 1;
    // Hands out the next free column letter and records the "key: letter" line for the mapping, so
    // the order of calls below fixes the layout.
    const auto next_column = [&](const QString& key) {
        const QString letters = column_letters(column++);
        columns << QStringLiteral("    %1: %2\n").arg(key, letters);
        return letters;
    };
    std::vector<std::pair<QString, Column>> line_cells;
    for (const Column& line_column : line_columns()) {
        line_cells.emplace_back(next_column(QString::fromLatin1(line_column.key)), line_column);
    }
    std::vector<std::pair<QString, QString>> allowance_cells;  // letters, "<prefix>|<suffix>|<part>"
    // Suffix is the outer loop, then prefix, then part. This gives allowance_amount through
    // allowance_reason_code, then charge_amount through charge_reason_code for the first entry,
    // then the same with _2 and _3: 30 columns, AF to BI, after the 31 line columns.
    for (const QString& suffix : {QString(), QStringLiteral("_2"), QStringLiteral("_3")}) {
        for (const QString& prefix : {QStringLiteral("allowance_"), QStringLiteral("charge_")}) {
            for (const QString& part : {QStringLiteral("amount"), QStringLiteral("percent"), QStringLiteral("base"),
                                       QStringLiteral("reason"), QStringLiteral("reason_code")}) {
                // The second value records which entry and field the column holds, joined with |
                // so the line loop can match it. The first suffix is empty, which gives for
                // example allowance_||amount.
                allowance_cells.emplace_back(next_column(prefix + part + suffix), prefix + u'|' + suffix + u'|' + part);
            }
        }
    }
    // Takes the last column, BJ, after the 61 columns before it.
    const QString attributes_letters = next_column(QStringLiteral("attributes"));
    mapping += QStringLiteral("line_items:\n  start_row: %1\n  end_row: auto\n  columns:\n").arg(FIRST_LINE_ROW) + columns.join(QString());

    const QString lines = INV + QStringLiteral("/cac:InvoiceLine");
    // Line i goes to row FIRST_LINE_ROW + i − 1.
    for (qsizetype i = 1; i <= ubl.count(lines); ++i) {
        const QString line = QStringLiteral("%1[%2]/").arg(lines).arg(i);
        const int at = FIRST_LINE_ROW + static_cast<int>(i) - 1;
        for (const auto& [letters, line_column] : line_cells) {
            sheet.put(letters + QString::number(at), ubl.text(line + QString::fromLatin1(line_column.path)), line_column.kind);
        }
        // Allowances come first, then charges. The ChargeIndicator predicate keeps the two kinds
        // apart, so n counts within one kind only.
        for (const bool charge : {false, true}) {
            const QString kind = QStringLiteral("%1cac:AllowanceCharge[cbc:ChargeIndicator='%2']")
                                     .arg(line, charge ? QStringLiteral("true") : QStringLiteral("false"));
            // At most three of each kind are written per line; further ones have no column and are
            // dropped.
            for (qsizetype n = 1; n <= std::min<qsizetype>(3, ubl.count(kind)); ++n) {
                const QString entry = QStringLiteral("(%1)[%2]/").arg(kind).arg(n);
                // Entry 1 has no suffix, and entries 2 and 3 get _2 and _3, matching the keys
                // built above.
                const QString suffix = n == 1 ? QString() : QStringLiteral("_%1").arg(n);
                const QString prefix = charge ? QStringLiteral("charge_") : QStringLiteral("allowance_");
                for (const auto& [letters, what] : allowance_cells) {
                    // split keeps empty parts, so an empty suffix still yields three parts, and
                    // parts[1] then compares equal to the empty suffix.
                    const QStringList parts = what.split(u'|');
                    if (parts[0] != prefix || parts[1] != suffix) {
                        continue;
                    }
                    // Maps the part name to its path inside the AllowanceCharge and to the cell
                    // kind; every part built above has an entry here. Line-level amounts are
                    // written as read, without the sign that document-level allowances get.
                    static const QMap<QString, std::pair<const char*, Sheet::Kind>> paths{
                        {QStringLiteral("amount"), {"cbc:Amount", Sheet::Kind::Number}},
                        {QStringLiteral("percent"), {"cbc:MultiplierFactorNumeric", Sheet::Kind::Number}},
                        {QStringLiteral("base"), {"cbc:BaseAmount", Sheet::Kind::Number}},
                        {QStringLiteral("reason"), {"cbc:AllowanceChargeReason", Sheet::Kind::Text}},
                        {QStringLiteral("reason_code"), {"cbc:AllowanceChargeReasonCode", Sheet::Kind::Text}},
                    };
                    const auto& [path, kind_of_cell] = paths.value(parts[2]);
                    sheet.put(letters + QString::number(at), ubl.text(entry + QString::fromLatin1(path)), kind_of_cell);
                }
            }
        }
        // Item properties are packed into one text cell as "name: value" pairs, one per line. A
        // line with no properties joins to an empty string, so the cell stays blank.
        QStringList attributes;
        const QString properties = line + QStringLiteral("cac:Item/cac:AdditionalItemProperty");
        for (qsizetype n = 1; n <= ubl.count(properties); ++n) {
            const QString property = QStringLiteral("%1[%2]/").arg(properties).arg(n);
            attributes << ubl.text(property + QStringLiteral("cbc:Name")) + QStringLiteral(": ")
                              + ubl.text(property + QStringLiteral("cbc:Value"));
        }
        sheet.put(attributes_letters + QString::number(at), attributes.join(u'\n'), Sheet::Kind::Text);
    }
    // The workbook is complete at this point; what follows writes only YAML and attachment files.
    book.save();

    // Notes and attachments return an empty string when they have nothing to add. The tax block
    // always writes at least its category.
    mapping += tax_yaml(ubl) + notes_yaml(ubl) + attachments_yaml(ubl, folder);
    QFile mapping_file(company.mapping);
    if (mapping_file.open(QIODevice::WriteOnly)) {
        mapping_file.write(mapping.toUtf8());
    }
    QFile config_file(company.config);
    if (config_file.open(QIODevice::WriteOnly)) {
        // config.yaml holds the seller block followed by a fixed output section.
        config_file.write((seller_yaml(ubl) + QStringLiteral("output:\n  formats: [zugferd, xrechnung_xml]\n")).toUtf8());
    }
    return company;
}

}  // namespace tabulon::test
