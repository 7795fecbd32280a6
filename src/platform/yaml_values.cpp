/*
 * Reads values from yaml-cpp nodes with fallbacks for absent or mismatched nodes, and builds nodes
 * whose tag tells render_yaml whether to quote them: "?" keeps a scalar plain, "!" makes it a
 * text.
 */
#include "platform/yaml_values.h"

#include <QStringList>

#include <string>

namespace tabulon {

namespace {

bool is_scalar(const YAML::Node& node)
{
    return node.IsDefined() && node.IsScalar();
}

// Accepts the lower-case, capitalised and upper-case forms only: "yes", "Yes" and "YES", but not
// "yEs".
bool matches_word(const QString& text, const char* lower)
{
    const QString word = QString::fromLatin1(lower);
    const QString capitalised = word.left(1).toUpper() + word.mid(1);
    return text == word || text == capitalised || text == word.toUpper();
}

}  // namespace

bool is_unset(const YAML::Node& node)
{
    return !node.IsDefined() || node.IsNull();
}

// The lookup goes through the const overload of operator[], so parent is left as it is. Otherwise
// a new empty mapping is returned that is not attached to parent.
YAML::Node read_section(const YAML::Node& parent, const char* key)
{
    if (parent.IsDefined() && parent.IsMap()) {
        const YAML::Node& const_parent = parent;
        YAML::Node value = const_parent[key];
        if (value.IsDefined() && value.IsMap()) {
            return value;
        }
    }
    return YAML::Node(YAML::NodeType::Map);
}

QString read_text(const YAML::Node& node, const QString& fallback)
{
    if (!is_scalar(node)) {
        return fallback;
    }
    return QString::fromStdString(node.Scalar());
}

// Checks in order: unset gives fallback, a list or mapping gives whether it is non-empty, then the
// truth words, then a whole number compared with 0 ("0" gives false), and last any non-empty text
// ("maybe" gives true).
bool read_truth(const YAML::Node& node, bool fallback)
{
    if (is_unset(node)) {
        return fallback;
    }
    if (!node.IsScalar()) {
        return node.size() > 0;
    }
    const QString text = QString::fromStdString(node.Scalar());
    for (const char* word : {"y", "yes", "true", "on"}) {
        if (matches_word(text, word)) {
            return true;
        }
    }
    for (const char* word : {"n", "no", "false", "off"}) {
        if (matches_word(text, word)) {
            return false;
        }
    }
    const std::optional<qint64> number = read_whole_number(node);
    if (number) {
        return *number != 0;
    }
    return !text.isEmpty();
}

std::optional<qint64> read_whole_number(const YAML::Node& node)
{
    if (!is_scalar(node)) {
        return std::nullopt;
    }
    return parse_whole_number(QString::fromStdString(node.Scalar()));
}

// Accepts an optional sign followed only by ASCII digits: "+42" gives 42, while "-", "", "4.0" and
// anything past the qint64 range give nothing.
std::optional<qint64> parse_whole_number(const QString& written)
{
    const QString text = written.trimmed();
    qsizetype digits_from = (text.startsWith(u'+') || text.startsWith(u'-')) ? 1 : 0;
    if (text.size() == digits_from) {
        return std::nullopt;
    }
    for (qsizetype i = digits_from; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

// Entries keep the node's order.
std::vector<std::pair<QString, QString>> read_text_entries(const YAML::Node& node)
{
    std::vector<std::pair<QString, QString>> entries;
    if (node.IsDefined() && node.IsMap()) {
        for (const auto& entry : node) {
            entries.emplace_back(read_text(entry.first), read_text(entry.second));
        }
    }
    return entries;
}

// The tag "!" is not among those is_typed accepts, so render_yaml treats the value as a text and
// quotes it when needed, e.g. "0042".
YAML::Node text_node(const QString& text)
{
    YAML::Node node(text.toStdString());
    node.SetTag("!");
    return node;
}

// The tag "?" makes render_yaml write the value unquoted, so it reads back as a number.
YAML::Node number_node(qint64 value)
{
    YAML::Node node(std::to_string(value));
    node.SetTag("?");
    return node;
}

YAML::Node truth_node(bool value)
{
    YAML::Node node(std::string(value ? "true" : "false"));
    node.SetTag("?");
    return node;
}

YAML::Node null_node()
{
    return YAML::Node(YAML::NodeType::Null);
}

// An existing mapping is returned as it is; any other value, or none, is replaced by an empty
// mapping. The node refers into parent, so writes to it land in the document.
YAML::Node section_for_update(YAML::Node& parent, const char* key)
{
    const YAML::Node& const_parent = parent;
    const YAML::Node existing = const_parent[key];
    if (existing.IsDefined() && existing.IsMap()) {
        return parent[key];
    }
    parent[key] = YAML::Node(YAML::NodeType::Map);
    return parent[key];
}

}  // namespace tabulon
