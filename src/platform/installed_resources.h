#pragma once

#include <QString>

namespace tabulon {

// The resource folder of an installed program whose executable lies in `program_folder`: where
// `cmake --install` puts it relative to the program (`../share/tabulon`), when it is there.
// Empty for a program run from the build tree. Its presence marks a packaged run.
QString installed_resource_folder(const QString& program_folder);

}  // namespace tabulon
