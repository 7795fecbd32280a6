/*
 * Resolves the build-defined relative resource path against the program folder and keeps it only
 * when that folder exists.
 */
#include "platform/installed_resources.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

QString installed_resource_folder(const QString& program_folder)
{
    // cleanPath folds the ".." steps, so the result is a plain absolute folder path.
    const QString folder =
        QDir::cleanPath(QDir(program_folder).absoluteFilePath(QStringLiteral(TABULON_RESOURCES_FROM_PROGRAM)));
    return QFileInfo(folder).isDir() ? folder : QString();
}

}  // namespace tabulon
