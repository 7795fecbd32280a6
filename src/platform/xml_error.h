#pragma once

#include <stdexcept>

namespace tabulon {

// Raised when an XML document cannot be built or written, with a German description.
class XmlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tabulon
