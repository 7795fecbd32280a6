#pragma once

#include <QByteArray>
#include <QString>

#include <yaml-cpp/yaml.h>

namespace tabulon {

// What read_yaml_file does when the file does not exist.
enum class MissingFile {
    Error,  // raise ConfigError (the pipeline needs the file)
    Empty,  // give an empty mapping (a writer about to create the file)
};

// In which order write_yaml_file puts the keys of every mapping.
enum class KeyOrder {
    Sorted,  // by character code, the form every settings writer uses
    AsRead,  // as they stand in the node (the order of the file it was read from)
};

// Reads a YAML file whose top level is a mapping. An empty document (also one holding only
// comments or a null) gives an empty mapping. Raises ConfigError naming the file when it is
// missing (unless `missing` says otherwise) or unreadable, naming the file and the line when it
// does not parse, and when its top level is a list or a single value; TextEncodingError naming
// the file and the first such line when its bytes are not UTF-8 (a UTF-8 byte order mark is
// fine).
YAML::Node read_yaml_file(const QString& path, MissingFile missing = MissingFile::Error);

// The whole document as UTF-8 text in the form every Tabulon YAML file has: block style (only an
// empty list or mapping is written inline, as [] or {}), non-ASCII characters as they are,
// `order` for the keys, two blanks of indentation, a final line break.
//
// How scalars are written:
// - a scalar read from a file unquoted (ints, truth values, plain texts) is written unquoted
//   again, so numbers and truth values keep their type;
// - every other scalar is a text: it is quoted when a YAML reader could take it for anything
//   else, that is when it is empty, starts with a digit or a point (after an optional sign), or
//   is one of ~, null, y, n, yes, no, true, false, on, off (in any of the three usual casings).
//   Scalars set from C++ (`node = std::string(...)`, but also `node = 587`) count as texts; use
//   number_node / truth_node from yaml_values.h for typed values.
// Raises ConfigError when the document nests deeper or grows larger than any settings file can
// (a cyclic alias, aliases of aliases).
QByteArray render_yaml(const YAML::Node& document, KeyOrder order = KeyOrder::Sorted);

// Writes render_yaml(document, order) as the whole new content of `path`, creating its folder when
// missing. The old file stays untouched until the new one is complete (no half-written file after
// a full disk or a crash). Raises ConfigError naming the file on failure.
void write_yaml_file(const QString& path, const YAML::Node& document, KeyOrder order = KeyOrder::Sorted);

}  // namespace tabulon
