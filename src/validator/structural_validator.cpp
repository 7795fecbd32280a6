#include "validator/structural_validator.h"

#include "validator/required_element_scan.h"

namespace tabulon {

const std::array<StructuralValidator::RequiredField, 8> StructuralValidator::REQUIRED_FIELDS = {{
    {"//cbc:ID", "Rechnungsnummer fehlt"},
    {"//cbc:IssueDate", "Ausstellungsdatum fehlt"},
    {"//cbc:InvoiceTypeCode", "Rechnungstyp-Code fehlt"},
    {"//cbc:DocumentCurrencyCode", "Währungscode fehlt"},
    {"//cac:AccountingSupplierParty//cbc:Name", "Verkäufername fehlt"},
    {"//cac:AccountingCustomerParty//cbc:Name", "Käufername fehlt"},
    {"//cac:LegalMonetaryTotal//cbc:PayableAmount", "Zahlbetrag fehlt"},
    {"//cac:TaxTotal//cbc:TaxAmount", "Steuergesamtbetrag fehlt"},
}};

ValidationResult StructuralValidator::validate_xml(const QByteArray& xml, const QString& /*invoice_number*/)
{
    std::vector<const char*> paths;
    for (const RequiredField& field : REQUIRED_FIELDS) {
        paths.push_back(field.path);
    }
    RequiredElementScan scan(
        paths, {{"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
                {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"}});

    ValidationResult result;
    if (const std::optional<QString> syntax_error = scan.scan(xml)) {
        result.errors << QStringLiteral("XML-Syntaxfehler: ") + *syntax_error;
        return result;
    }
    for (std::size_t i = 0; i < REQUIRED_FIELDS.size(); ++i) {
        if (!scan.has_own_text(i)) {
            result.errors << QString::fromUtf8(REQUIRED_FIELDS[i].message);
        }
    }
    result.valid = result.errors.isEmpty();
    result.infos << QStringLiteral("Strukturelle Basisprüfung (kein KoSIT-Validator)");
    return result;
}

}  // namespace tabulon
