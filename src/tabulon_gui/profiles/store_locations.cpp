/*
 * Decides where the profile store lives. An installed program uses a per-user application data
 * folder and its installed resources. A build-tree run uses the source tree fixed at compile time.
 */
#include "tabulon_gui/profiles/store_locations.h"

#include "platform/installed_resources.h"

#include <QDir>
#include <QStandardPaths>

namespace tabulon {

StoreLocations locate_store(const QString& program_folder)
{
    const QString installed_resources = installed_resource_folder(program_folder);
    // An empty result means no installed resource folder was found beside the program, which makes
    // this a development run.
    if (!installed_resources.isEmpty())
        return {packaged_data_root(), installed_resources, true};
    const QString source_root = QDir::cleanPath(QStringLiteral(TABULON_SOURCE_ROOT));
    return {source_root, source_root + QStringLiteral("/resources"), false};
}

QString packaged_data_root()
{
#if defined(Q_OS_WIN)
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QDir::homePath();
#elif defined(Q_OS_MACOS)
    const QString base = QDir::homePath() + QStringLiteral("/Library/Application Support");
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    return QDir::cleanPath(QDir(base).absoluteFilePath(QStringLiteral("Nordhalm/Tabulon")));
}

}  // namespace tabulon
