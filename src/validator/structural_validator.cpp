/*
 * Checks an invoice XML against REQUIRED_FIELDS with one RequiredElementScan. All alternative
 * paths of all fields go into one flat list, and the results are read back field by field in the
 * same order, each field using as many indices as it has paths. A syntax error ends the check with
 * that single error.
 */
#include "validator/structural_validator.h"

#include "validator/required_element_scan.h"

namespace tabulon {

const std::array<StructuralValidator::RequiredField, 8> StructuralValidator::REQUIRED_FIELDS = {{
    {{"//cbc:ID"}, "Rechnungsnummer fehlt"},
    {{"//cbc:IssueDate"}, "Ausstellungsdatum fehlt"},
    // A credit note states its type in an element of its own.
    {{"//inv:Invoice//cbc:InvoiceTypeCode", "//cn:CreditNote//cbc:CreditNoteTypeCode"}, "Rechnungstyp-Code fehlt"},
    {{"//cbc:DocumentCurrencyCode"}, "Währungscode fehlt"},
    {{"//cac:AccountingSupplierParty//cbc:Name"}, "Verkäufername fehlt"},
    {{"//cac:AccountingCustomerParty//cbc:Name"}, "Käufername fehlt"},
    {{"//cac:LegalMonetaryTotal//cbc:PayableAmount"}, "Zahlbetrag fehlt"},
    {{"//cac:TaxTotal//cbc:TaxAmount"}, "Steuergesamtbetrag fehlt"},
}};

ValidationResult StructuralValidator::validate_xml(const QByteArray& xml, const QString& /*invoice_number*/)
{
    std::vector<const char*> paths;
    for (const RequiredField& field : REQUIRED_FIELDS) {
        paths.insert(paths.end(), field.paths.begin(), field.paths.end());
    }
    RequiredElementScan scan(
        paths, {{"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
                {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
                {"inv", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
                {"cn", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"}});

    ValidationResult result;
    if (const std::optional<QString> syntax_error = scan.scan(xml)) {
        result.errors << QStringLiteral("XML-Syntaxfehler: ") + *syntax_error;
        return result;
    }
    // Example: the two paths of the type-code field sit at indices 2 and 3, so the currency field
    // reads index 4. A field counts as present when any of its alternatives has its own text.
    std::size_t first_path = 0;
    for (const RequiredField& field : REQUIRED_FIELDS) {
        bool found = false;
        for (std::size_t i = first_path; i < first_path + field.paths.size(); ++i) {
            found = found || scan.has_own_text(i);
        }
        if (!found) {
            result.errors << QString::fromUtf8(field.message);
        }
        first_path += field.paths.size();
    }
    // The info line is added whether the result is valid or not; only a syntax error returns
    // before it.
    result.valid = result.errors.isEmpty();
    result.infos << QStringLiteral("Strukturelle Basisprüfung (kein KoSIT-Validator)");
    return result;
}

}  // namespace tabulon
