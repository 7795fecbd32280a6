#pragma once

#include <stdexcept>

namespace tabulon {

// The own invoice layout could not be drawn; the message is German and shown to the user.
class LayoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tabulon
