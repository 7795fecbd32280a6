/*
 * Reads and writes the JSON state object: reading falls back to an empty object on any problem,
 * and writing serialises the object before handing the bytes to write_whole_file, which replaces
 * the file.
 */
#include "platform/json_state.h"

#include "platform/config_error.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>

#include <string>

namespace tabulon {

nlohmann::ordered_json read_json_state(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return nlohmann::ordered_json::object();
    }
    const QByteArray bytes = file.readAll();
    // With no callback and exceptions turned off, invalid JSON gives a discarded value; the
    // is_object test below rejects that as well as arrays and scalars.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!value.is_object()) {
        return nlohmann::ordered_json::object();
    }
    return value;
}

void write_json_state(const QString& path, const nlohmann::ordered_json& object)
{
    const QString shown = QDir::toNativeSeparators(path);
    std::string text;
    try {
        // The third argument, ensure_ascii false, keeps non-ASCII text as it is; the default
        // strict error handling throws on invalid UTF-8, which is caught and turned into a
        // ConfigError naming the file.
        text = object.dump(2, ' ', false);
    } catch (const nlohmann::json::exception& error) {
        throw ConfigError(QStringLiteral("Die Datei „%1“ wurde nicht geschrieben: %2")
                              .arg(shown, QString::fromUtf8(error.what())));
    }
    text.push_back('\n');
    write_whole_file(path, QByteArray::fromStdString(text));
}

}  // namespace tabulon
