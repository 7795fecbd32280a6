#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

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

// More files under one name than this is a name that ignores what it names.
constexpr int MAX_NAME_NUMBER = 999;

// "name" for the first, "name_2", "name_3", ... after it.
QString numbered_name(const QString& base_name, int number);

// Where keep_once left the bytes.
struct KeptCopy {
    QString path;
    // A file of that name held these bytes already: nothing was written.
    bool already_kept = false;
    // The plain name was not free (it holds these bytes or something else).
    bool first_name_taken = false;
};

// Keeps `bytes` write-once in `folder`: as `base_name` + `extension`, else under the first free
// numbered name (store_new_file, with `like`); when one of the names on the way holds exactly
// these bytes, nothing is written and that file is the copy. Nothing when no name up to
// MAX_NAME_NUMBER is free. Throws FileDeliveryError as store_new_file.
std::optional<KeptCopy> keep_once(const QString& folder, const QString& base_name, const QString& extension,
                                  const QByteArray& bytes, const QString& like = QString());

}  // namespace tabulon
