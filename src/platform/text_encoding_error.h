#pragma once

#include "platform/config_error.h"

namespace tabulon {

// A settings file whose bytes are not UTF-8 (saved as Windows-1252 or UTF-16, say). Unlike a file
// that does not parse, its content is the user's and only stored the wrong way: nobody may start
// afresh over it, since writing would lose every setting it holds.
class TextEncodingError : public ConfigError
{
public:
    using ConfigError::ConfigError;
};

}  // namespace tabulon
