#pragma once

#include <QString>

#include <stdexcept>

namespace tabulon {

// Raised when a received file cannot be read as an e-invoice (not XML, not an invoice, a PDF
// without one, a refused or damaged document), with a German description for the user.
class EInvoiceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit EInvoiceError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

}  // namespace tabulon
