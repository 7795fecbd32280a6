#pragma once

#include "validator/validation_result.h"

#include <QByteArray>
#include <QString>

namespace tabulon {

// What the pipeline needs of a validator: one check of the invoice XML.
class XmlValidator
{
public:
    virtual ~XmlValidator() = default;

    // May raise ValidatorError (or another std::exception) when the check cannot run at all.
    virtual ValidationResult validate_xml(const QByteArray& xml, const QString& invoice_number) = 0;
};

}  // namespace tabulon
