#pragma once

#include "delivery/new_file.h"

namespace tabulon {

// The ways a file takes its name on Linux and macOS without replacing anything, each tried only
// where the file system refuses the one before: renaming without replacing (renameat2 on Linux,
// renamex_np on macOS), a hard link, and, where neither exists (FAT and exFAT drives, many SMB
// shares and FUSE mounts), a copy into a name created exclusively.
enum class MoveWay {
    Rename,
    Link,
    Copy,
};

// move_without_replacing starting at `first`; tests start further down to run the later ways on
// any file system.
MoveOutcome move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                   MoveWay first);

}  // namespace tabulon
