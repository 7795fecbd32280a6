#pragma once

#include <QString>

#include <stdexcept>

namespace tabulon {

// A configuration or state file that cannot be read or written, or a value in it that cannot be
// used. what() is a German sentence in UTF-8 that names the file (and the line, for YAML that
// does not parse); it is meant to be shown to the user as it is.
class ConfigError : public std::runtime_error
{
public:
    explicit ConfigError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

}  // namespace tabulon
