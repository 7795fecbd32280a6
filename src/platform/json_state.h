#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace tabulon {

// A small JSON state file (companies.json): one JSON object whose keys keep the order of the file,
// so keys this program does not know survive a rewrite in place.

// The object stored in `path`. A missing or unreadable file, invalid JSON or any content that is
// not a JSON object gives an empty object; never raises.
nlohmann::ordered_json read_json_state(const QString& path);

// Writes `object` as the whole new content of `path`: UTF-8 with non-ASCII characters as they
// are, two blanks of indentation, a final line break. Creates the folder when missing; the old
// file stays untouched until the new one is complete. Raises ConfigError naming the file on
// failure, also when a text of `object` is not valid UTF-8.
void write_json_state(const QString& path, const nlohmann::ordered_json& object);

}  // namespace tabulon
