#pragma once

#include <QString>

#include <stdexcept>

namespace tabulon {

// A value in the workbook or the mapping that makes reading the invoice impossible (a position
// that is not a whole number, amounts too large to compute with). The description is German and
// is shown to the user as it is.
class ExcelReadError : public std::runtime_error
{
public:
    explicit ExcelReadError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace tabulon
