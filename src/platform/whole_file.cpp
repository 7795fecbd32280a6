/*
 * Writes a whole file atomically through QSaveFile after first creating its folder.
 */
#include "platform/whole_file.h"

#include "platform/config_error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tabulon {

void write_whole_file(const QString& path, const QByteArray& content)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        throw ConfigError(QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden.")
                              .arg(QDir::toNativeSeparators(folder)));
    }
    QSaveFile file(path);
    // A short write counts as failure. QSaveFile discards its temporary file when it is destroyed
    // without a commit, so any failure leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw ConfigError(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

}  // namespace tabulon
