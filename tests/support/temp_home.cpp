/*
 * Redirects HOME and the XDG data, config, cache and runtime variables to a fresh QTemporaryDir,
 * creating each folder before pointing a variable at it. The path is also kept in a file-level
 * global, so the free function temp_home() can return it without a reference to the TempHome
 * object.
 */
#include "temp_home.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace tabulon::test {

namespace {
// Empty until a TempHome is constructed; each later construction overwrites it with the newest
// folder.
QString g_home;
}

TempHome::TempHome()
{
    const QString home = dir_.path();
    QDir(home).mkpath(QStringLiteral(".local/share"));
    QDir(home).mkpath(QStringLiteral(".config"));
    QDir(home).mkpath(QStringLiteral(".cache"));
    // Qt insists on a private runtime folder and warns on every start without one.
    const QString runtime = home + QStringLiteral("/.runtime");
    QDir(home).mkpath(QStringLiteral(".runtime"));
    // Owner-only rights (read, write, enter), since Qt also checks the runtime folder's
    // permissions, not just that it exists.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ::setenv("HOME", home.toLocal8Bit().constData(), 1);
    ::setenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit().constData(), 1);
    g_home = home;
}

QString TempHome::path() const
{
    return dir_.path();
}

QString temp_home()
{
    return g_home;
}

}  // namespace tabulon::test
