#pragma once

#include "validator/xml_validator.h"

#include <array>
#include <vector>

namespace tabulon {

// Built-in fall-back when no KoSIT validator is configured: the XML must parse and eight
// mandatory EN 16931 elements must carry a text of their own. No schema, no business rules.
class StructuralValidator : public XmlValidator
{
public:
    struct RequiredField {
        // Descendant steps with the prefixes cbc, cac, inv (UBL invoice) and cn (UBL credit note),
        // read as XPath 1.0 reads them. Alternatives: the field is there when the first element
        // of any of them has a text of its own.
        std::vector<const char*> paths;
        const char* message;  // error when it is missing
    };

    static const std::array<RequiredField, 8> REQUIRED_FIELDS;

    StructuralValidator() = default;

    // The invoice number is not used.
    ValidationResult validate_xml(const QByteArray& xml, const QString& invoice_number = QString()) override;
};

}  // namespace tabulon
