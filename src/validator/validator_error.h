#pragma once

#include <stdexcept>

namespace tabulon {

// A validation that could not be carried out at all (temporary files, process start, report
// copies). The caller treats it as "no validation result", never as a failed invoice.
class ValidatorError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tabulon
