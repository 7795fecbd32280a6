#include "platform/yaml_file.h"

#include "platform/config_error.h"
#include "platform/text_encoding_error.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabulon {

namespace {

// Far beyond any settings file. A file is outside input: a cyclic alias (&a [*a]) would
// otherwise recurse without end, and aliases of aliases expand exponentially when written out.
constexpr int MAX_DEPTH = 64;
constexpr std::size_t MAX_NODES = 1'000'000;

struct Walk {
    KeyOrder order;
    std::size_t nodes = 0;
};

QString display_path(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The number of the first line that is no UTF-8, counted from 1; nothing when every line is.
std::optional<qsizetype> first_line_not_utf8(const QByteArray& bytes)
{
    qsizetype line = 1;
    for (qsizetype start = 0; start < bytes.size(); ++line) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        // Stateless: a sequence cut off at the end of the line is an error too. The decoder knows
        // of errors only once the text is made.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(start, end - start));
        if (decoder.hasError()) {
            return line;
        }
        start = end + 1;
    }
    return std::nullopt;
}

QString type_name(const YAML::Node& node)
{
    return node.IsSequence() ? QStringLiteral("eine Liste") : QStringLiteral("ein einzelner Wert");
}

// Words that YAML readers (1.1 and 1.2) take for null, a truth value or a special key.
bool is_reserved_word(std::string_view text)
{
    static constexpr std::array<std::string_view, 29> WORDS = {
        "",     "~",     "null", "Null", "NULL", "y",    "Y",     "n",     "N",     "yes",
        "Yes",  "YES",   "no",   "No",   "NO",   "true", "True",  "TRUE",  "false", "False",
        "FALSE", "on",   "On",   "ON",   "off",  "Off",  "OFF",   "<<",    "=",
    };
    return std::find(WORDS.begin(), WORDS.end(), text) != WORDS.end();
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Conservative: every number, date or time form (.inf and .nan included) starts with a digit or a
// point, possibly signed.
bool needs_quotes(std::string_view text)
{
    if (is_reserved_word(text)) {
        return true;
    }
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        i = 1;
    }
    return i < text.size() && (is_digit(text[i]) || text[i] == '.');
}

// A scalar keeps its unquoted form only when it was plain in the file it came from (the parser's
// "?"; number_node and truth_node use the same mark) or carries an explicit non-text tag. A scalar
// set from C++ without these has no tag and is treated as a text.
bool is_typed(const YAML::Node& scalar)
{
    const std::string& tag = scalar.Tag();
    return tag == "?" || tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float"
        || tag == "tag:yaml.org,2002:bool" || tag == "tag:yaml.org,2002:null";
}

void emit_node(YAML::Emitter& out, const YAML::Node& node, Walk& walk, int depth)
{
    if (depth > MAX_DEPTH || ++walk.nodes > MAX_NODES) {
        throw ConfigError(QStringLiteral("Die YAML-Daten sind zu groß oder zu tief verschachtelt (zyklischer Verweis?)."));
    }
    if (!node.IsDefined() || node.IsNull()) {
        out << YAML::Null;
        return;
    }
    if (node.IsScalar()) {
        const std::string& text = node.Scalar();
        if (!is_typed(node) && needs_quotes(text)) {
            out << YAML::DoubleQuoted << text;
        } else {
            out << text;
        }
        return;
    }
    if (node.IsSequence()) {
        out << YAML::BeginSeq;
        for (const YAML::Node& item : node) {
            emit_node(out, item, walk, depth + 1);
        }
        out << YAML::EndSeq;
        return;
    }
    // Nodes are only ever copied into the vector, never assigned: assigning a YAML::Node
    // overwrites the node it refers to, which would scramble the document being written.
    std::vector<std::pair<YAML::Node, YAML::Node>> entries;
    for (const auto& entry : node) {
        entries.emplace_back(entry.first, entry.second);
    }
    std::vector<std::size_t> positions(entries.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = i;
    }
    if (walk.order == KeyOrder::Sorted) {
        const auto key_text = [&entries](std::size_t i) -> std::string {
            const YAML::Node& key = entries[i].first;
            return key.IsScalar() ? key.Scalar() : std::string();
        };
        // Byte order of UTF-8 is code point order, which is what "by character code" means.
        std::stable_sort(positions.begin(), positions.end(),
                         [&key_text](std::size_t a, std::size_t b) { return key_text(a) < key_text(b); });
    }
    out << YAML::BeginMap;
    for (const std::size_t i : positions) {
        out << YAML::Key;
        emit_node(out, entries[i].first, walk, depth + 1);
        out << YAML::Value;
        emit_node(out, entries[i].second, walk, depth + 1);
    }
    out << YAML::EndMap;
}

}  // namespace

YAML::Node read_yaml_file(const QString& path, MissingFile missing)
{
    QFile file(path);
    if (!file.exists()) {
        if (missing == MissingFile::Empty) {
            return YAML::Node(YAML::NodeType::Map);
        }
        throw ConfigError(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(display_path(path)));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw ConfigError(QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden: %2")
                              .arg(display_path(path), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    // The YAML parser would put replacement characters where the bytes are no UTF-8, and a writer
    // would then save them back for good.
    if (const std::optional<qsizetype> line = first_line_not_utf8(bytes)) {
        throw TextEncodingError(QStringLiteral("Die Datei „%1“ ist nicht in UTF-8 gespeichert: Zeile %2 enthält Zeichen "
                                               "einer anderen Kodierung (etwa Windows-1252/ANSI oder UTF-16) – bitte "
                                               "im Editor mit der Kodierung UTF-8 speichern.")
                                    .arg(display_path(path))
                                    .arg(*line));
    }
    YAML::Node document;
    try {
        document = YAML::Load(bytes.toStdString());
    } catch (const YAML::Exception& error) {
        throw ConfigError(QStringLiteral("Die Datei „%1“ ist kein gültiges YAML (Zeile %2): %3")
                              .arg(display_path(path))
                              .arg(error.mark.line + 1)
                              .arg(QString::fromStdString(error.msg)));
    }
    if (!document.IsDefined() || document.IsNull()) {
        return YAML::Node(YAML::NodeType::Map);
    }
    if (!document.IsMap()) {
        throw ConfigError(QStringLiteral("Die Datei „%1“ enthält auf oberster Ebene %2 statt Schlüsseln mit Werten.")
                              .arg(display_path(path), type_name(document)));
    }
    return document;
}

QByteArray render_yaml(const YAML::Node& document, KeyOrder order)
{
    YAML::Emitter out;
    out.SetOutputCharset(YAML::EmitNonAscii);
    out.SetIndent(2);
    out.SetMapFormat(YAML::Block);
    out.SetSeqFormat(YAML::Block);
    Walk walk{order};
    if (!document.IsDefined() || document.IsNull()) {
        emit_node(out, YAML::Node(YAML::NodeType::Map), walk, 0);
    } else {
        emit_node(out, document, walk, 0);
    }
    if (!out.good()) {
        throw ConfigError(QStringLiteral("Die YAML-Daten lassen sich nicht schreiben: %1")
                              .arg(QString::fromStdString(out.GetLastError())));
    }
    QByteArray text(out.c_str(), static_cast<qsizetype>(out.size()));
    text.append('\n');
    return text;
}

void write_yaml_file(const QString& path, const YAML::Node& document, KeyOrder order)
{
    QByteArray text;
    try {
        text = render_yaml(document, order);
    } catch (const ConfigError& error) {
        throw ConfigError(QStringLiteral("Die Datei „%1“ wurde nicht geschrieben: %2")
                              .arg(display_path(path), QString::fromUtf8(error.what())));
    }
    write_whole_file(path, text);
}

}  // namespace tabulon
