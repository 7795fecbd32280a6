#pragma once

#include <QByteArray>
#include <QString>

namespace tabulon {

// What a name in a folder holds, measured against the bytes that are to be stored under it.
enum class NameState {
    Free,
    SameContent,  // a regular file with exactly these bytes
    Taken,        // anything else: other content, a folder, a link (never followed)
};

NameState name_state(const QString& path, const QByteArray& bytes);

// Stores `bytes` as the new file `path`. They go into a temporary file in the same folder that
// is flushed, synced to disk, read back and compared; when `like` is given, the file gets that
// file's permissions and exact modification time; only then it takes its name, without ever
// replacing anything. Returns false when the name was taken meanwhile. Throws
// FileDeliveryError with a German text (full disk, no permission, ...) and leaves no file.
bool store_new_file(const QString& path, const QByteArray& bytes, const QString& like = QString());

// Stores `bytes` under `path` like store_new_file, but a regular file of that name is replaced
// (in one step, by renaming the written temporary file over it). A folder or a link of that name
// is never replaced: returns false. Throws FileDeliveryError as store_new_file.
bool replace_file(const QString& path, const QByteArray& bytes);

}  // namespace tabulon
