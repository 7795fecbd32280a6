#pragma once

#include "validator/xml_validator.h"

#include <array>

namespace tabulon {

// Built-in fall-back when no KoSIT validator is configured: the XML must parse and eight
// mandatory EN 16931 elements must carry a text of their own. No schema, no business rules.
class StructuralValidator : public XmlValidator
{
public:
    struct RequiredField {
        const char* path;     // descendant steps with the prefixes cbc and cac, read as XPath 1.0 reads them
        const char* message;  // error when it is missing
    };

    static const std::array<RequiredField, 8> REQUIRED_FIELDS;

    StructuralValidator() = default;

    // The invoice number is not used.
    ValidationResult validate_xml(const QByteArray& xml, const QString& invoice_number = QString()) override;
};

}  // namespace tabulon
