#pragma once

#include "delivery/new_file.h"

#include <string>

namespace tabulon {

// `path` as every Win32 file call of ours gets it: absolute, "." and ".." resolved, with
// backslashes and the \\?\ prefix (\\?\UNC\ for a share), which lifts the limit of 260
// characters that a deep synced folder plus a long customer name passes. A path that carries a
// prefix already is returned as it is.
std::wstring long_path(const std::wstring& path);

}  // namespace tabulon
