#pragma once

#include <filesystem>
#include <string>

namespace tabulon {

// The file-system calls that the portable Qt API does not offer in a safe form. One
// implementation per platform family (new_file_posix.cpp, new_file_win.cpp). Free of Qt, so the
// Windows one compiles with a cross compiler and runs its tests under Wine.

enum class MoveOutcome {
    Moved,
    NameTaken,  // something of that name exists, also a link that points nowhere
    Failed,
};

// Gives the file `from` the name `to` in the same folder, but only when nothing has that name:
// an existing file, folder or link is never replaced and a link is never followed. (QFile::rename
// falls back to copying into the target, which writes through a link.)
MoveOutcome move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the file `from` the name `to` in one step, replacing a file of that name (a link there is
// replaced itself, never followed; a folder is not replaced). False when the system refuses.
bool move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Pushes what was written through the C runtime descriptor `descriptor` (QFile::handle()) out of
// the system's cache onto the disk, so that a full disk or a failing device shows up here and not
// after the run.
bool sync_to_disk(int descriptor);

// Gives `to` the exact modification time of `from`. False when either cannot be reached.
bool copy_modification_time(const std::filesystem::path& from, const std::filesystem::path& to);

// How a refused file operation is told to the user; everything else gets the system's own words.
enum class SystemFailure {
    DiskFull,
    QuotaExceeded,
    NotPermitted,  // no permission, a read-only file system or a write-protected medium
    Other,
};

struct SystemError {
    // Zero when the system reported nothing.
    long code = 0;
    SystemFailure kind = SystemFailure::Other;
    // The system's description in the user's language, UTF-8, without a line break at the end.
    std::string reason;
};

// The calling thread's last error of a system call: errno, or GetLastError() on Windows. Take it
// right after the call that failed; closing or removing a file may overwrite it.
SystemError last_system_error();

}  // namespace tabulon
