#pragma once

#include <QString>

#include <yaml-cpp/yaml.h>

#include <optional>
#include <utility>
#include <vector>

namespace tabulon {

// Reading values out of a parsed settings file. A key that is missing or present without a value
// (null) takes its default everywhere; none of these functions raises.

// True when the key is missing or has no value.
bool is_unset(const YAML::Node& node);

// The section under `key`: the mapping stored there, or an empty mapping when the key is
// missing, has no value or holds something that is not a mapping. `parent` may be anything.
YAML::Node read_section(const YAML::Node& parent, const char* key);

// A scalar's text exactly as written (a postcode 01234 stays "01234", untrimmed);
// `fallback` when unset or not a single value.
QString read_text(const YAML::Node& node, const QString& fallback = {});

// A truth value: y, yes, true, on and n, no, false, off, each in lower case, Capitalised or upper
// case. Any other scalar follows the empty-value rule (an empty text or a zero is false, anything
// else true), a list or mapping is true when it has entries. `fallback` when unset.
bool read_truth(const YAML::Node& node, bool fallback);

// A whole number written in digits, optionally signed, blanks around it allowed ("587", " 20 ");
// nothing for any other text or beyond 64 bits.
std::optional<qint64> parse_whole_number(const QString& text);
// parse_whole_number of a scalar's text; nothing when unset or not a single value.
std::optional<qint64> read_whole_number(const YAML::Node& node);

// The entries of a mapping as (key text, value text), in the order of the file. A value that is
// unset or not a single value reads as empty text. Empty when `node` is not a mapping.
std::vector<std::pair<QString, QString>> read_text_entries(const YAML::Node& node);

// Building values for writers. Every writer reads the whole document, changes its keys with these
// and writes it back with write_yaml_file, so keys it does not know survive. Only render_yaml and
// write_yaml_file understand the marks these nodes carry; YAML::Dump would print them as tags.

// A text: written quoted whenever YAML could read it as a number, truth value or null.
YAML::Node text_node(const QString& text);
// A whole number, written unquoted.
YAML::Node number_node(qint64 value);
// A truth value, written as true or false.
YAML::Node truth_node(bool value);
// An explicit null (for example `sheet` without a sheet).
YAML::Node null_node();

// The mapping under `key` of the mapping `parent`, ready to be changed in place: a missing key, a
// null or a value that is not a mapping is replaced by a new empty mapping first.
YAML::Node section_for_update(YAML::Node& parent, const char* key);

}  // namespace tabulon
