#pragma once

#include <QByteArray>
#include <QString>

namespace tabulon {

// Replaces the content of `path` with `content` in one step, creating the file's folder (with
// every missing parent) first. The old file stays untouched until the new content is complete on
// disk, so a full disk or a crash never leaves a half-written file. Raises ConfigError naming the
// folder or the file on failure.
void write_whole_file(const QString& path, const QByteArray& content);

}  // namespace tabulon
