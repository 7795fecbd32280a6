#pragma once

#include <stdexcept>

namespace tabulon {

// An office program could not deliver its print of the workbook, or the print cannot become the
// invoice page. The message is German; under the automatic page source it ends up in the log and
// the own layout is drawn instead, under "workbook" it ends the run.
class PageSourceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tabulon
