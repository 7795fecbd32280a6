#pragma once

#include <stdexcept>

namespace tabulon {

// Excel could not deliver its print of the workbook; the message is German and ends up in the
// log, after which the own layout is drawn instead.
class ExcelExportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tabulon
