/*
 * Provides a FAT test disk. The constructor checks for root, then tries a vfat image and, if that
 * fails, an exFAT one through FUSE. Each attempt creates a 16 MiB image file in one temporary
 * folder, formats it and loop-mounts it over the other. Every failed attempt appends its cause to
 * reason_, so a skipped test shows all causes; only a successful attempt sets kind_, which is what
 * mounted() reads.
 */
#include "fat_disk.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace tabulon::test {

namespace {

const QStringList SYSTEM_FOLDERS{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                                 QStringLiteral("/bin")};

// Looks on PATH first, then in the fixed system folders, where mkfs tools can live without being
// on an ordinary PATH.
QString find_program(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, SYSTEM_FOLDERS) : found;
}

// Runs a program to its end without input; returns its error output, empty on success.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // With input from the null device, a tool that asks a question reads end of file at once
    // instead of hanging until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Waits at most 30 seconds; on timeout the process is killed and reaped so no child outlives
    // the QProcess.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not end").arg(program);
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return QString();
    const QString error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return error.isEmpty() ? QStringLiteral("%1 failed").arg(program) : error;
}

}  // namespace

FatDisk::FatDisk()
{
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("needs root to mount a FAT image; not root, so skipped");
        return;
    }
    if (!try_mount(QStringLiteral("mkfs.vfat"), QStringLiteral("vfat")))
        try_mount(QStringLiteral("mkfs.exfat"), QStringLiteral("exfat-fuse"));
}

FatDisk::~FatDisk()
{
    // The unmount must happen here, in the body, because the QTemporaryDir members are destroyed
    // only after it and cannot remove a folder that is still mounted. If the plain unmount reports
    // an error, the lazy one detaches the mount even while busy.
    if (mounted() && !run(QStringLiteral("umount"), {mount_point_.path()}).isEmpty())
        run(QStringLiteral("umount"), {QStringLiteral("-l"), mount_point_.path()});
}

bool FatDisk::try_mount(const QString& make_program, const QString& type)
{
    const QString make = find_program(make_program);
    if (make.isEmpty()) {
        reason_ += QStringLiteral("%1 missing (dosfstools, exfatprogs); ").arg(make_program);
        return false;
    }
    const QString image = image_dir_.filePath(QStringLiteral("stick.img"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(16 * 1024 * 1024)) {
        reason_ += QStringLiteral("no image file: %1; ").arg(file.errorString());
        return false;
    }
    file.close();
    // The mount runs only when formatting succeeded, so error holds the message of whichever step
    // failed first.
    QString error = run(make, {image});
    if (error.isEmpty())
        error = run(QStringLiteral("mount"), {QStringLiteral("-t"), type, QStringLiteral("-o"), QStringLiteral("loop"),
                                              image, mount_point_.path()});
    if (!error.isEmpty()) {
        reason_ += QStringLiteral("%1: %2; ").arg(type, error);
        return false;
    }
    kind_ = type;
    return true;
}

}  // namespace tabulon::test
