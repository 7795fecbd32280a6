#pragma once

#include "platform/form_field.h"
#include "platform/yaml_values.h"

#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>
#include <cstddef>

namespace tabulon {

// Reading and writing the mapping keys that a section of the mapping dialog owns.

template <std::size_t N>
std::array<QString, N> read_keys(const YAML::Node& section, const std::array<FormField, N>& fields)
{
    std::array<QString, N> values;
    for (std::size_t i = 0; i < N; ++i) {
        values[i] = read_text(section[fields[i].key]);
    }
    return values;
}

// The form owns these keys: a filled entry sets its key, an empty one removes it.
template <std::size_t N>
void write_keys(YAML::Node& section, const std::array<FormField, N>& fields, const std::array<QString, N>& values)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i].isEmpty()) {
            section.remove(fields[i].key);
        } else {
            section[fields[i].key] = text_node(values[i]);
        }
    }
}

inline void write_or_remove(YAML::Node& section, const char* key, const QString& text)
{
    if (text.isEmpty()) {
        section.remove(key);
    } else {
        section[key] = text_node(text);
    }
}

}  // namespace tabulon
