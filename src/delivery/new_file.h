#pragma once

#include <QFile>
#include <QString>

namespace tabulon {

// The file-system calls that the portable Qt API does not offer in a safe form. One
// implementation per platform family (new_file_posix.cpp, new_file_win.cpp).

enum class MoveOutcome {
    Moved,
    NameTaken,  // something of that name exists, also a link that points nowhere
    Failed,
};

// Gives the file `from` the name `to` in the same folder, but only when nothing has that name:
// an existing file, folder or link is never replaced and a link is never followed. (QFile::rename
// falls back to copying into the target, which writes through a link.)
MoveOutcome move_without_replacing(const QString& from, const QString& to);

// Pushes what was written to `file` (open for writing, flushed) out of the system's cache onto
// the disk, so that a full disk or a failing device shows up here and not after the run.
bool sync_to_disk(QFile& file);

}  // namespace tabulon
