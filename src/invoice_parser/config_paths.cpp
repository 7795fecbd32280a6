/*
 * Resolves the output and archive folder settings of config.yaml to absolute, cleaned paths in the
 * same way the pipeline does. A relative setting is anchored at the config file's folder, a
 * leading ~ becomes the home folder, and an empty setting falls back to a default. The archive
 * folder's fallback is the Archiv sub-folder of the resolved output folder, not of the default
 * one.
 */
#include "invoice_parser/config_paths.h"

#include <QFileInfo>

namespace tabulon {

namespace {

QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The folder setting as the file delivery receives it from the pipeline.
QString as_delivered(const QString& config_path, const QString& path)
{
    return expand_home(beside_config(QFileInfo(config_path).absoluteDir(), path));
}

}  // namespace

QString beside_config(const QDir& config_folder, const QString& path)
{
    // A "~" path is left for expand_home; resolving it here would put it beside config.yaml as a
    // folder literally named ~.
    if (path.isEmpty() || path.startsWith(QLatin1Char('~')) || !QFileInfo(path).isRelative())
        return path;
    return QDir::cleanPath(config_folder.absoluteFilePath(path));
}

QString expand_home(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")) || path.startsWith(QLatin1String("~\\")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString output_folder(const QString& config_path, const OutputConfig& output)
{
    const QString folder = as_delivered(config_path, output.directory);
    return absolute(folder.isEmpty() ? default_output_directory() : folder);
}

QString archive_folder(const QString& config_path, const OutputConfig& output)
{
    const QString folder = as_delivered(config_path, output.archive_directory);
    return folder.isEmpty() ? archive_folder_of(output_folder(config_path, output)) : absolute(folder);
}

}  // namespace tabulon
