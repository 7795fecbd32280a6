#pragma once

#include <stdexcept>

namespace tabulon {

// A file or folder that could not be written; the text is German and says what happened and
// where.
class FileDeliveryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tabulon
