#include "delivery/stored_file.h"

#include "delivery/file_delivery_error.h"
#include "delivery/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tabulon {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

int last_errno()
{
#ifdef Q_OS_UNIX
    return errno;
#else
    return 0;
#endif
}

bool disk_full(const QString& folder, QFileDevice::FileError error, int saved_errno, qint64 needed)
{
    if (error == QFileDevice::ResourceError || saved_errno == ENOSPC)
        return true;
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed;
}

// The German reason for a failed write into `folder`; errno is only a hint where Qt's own error
// code does not tell (quota, read-only file system).
[[noreturn]] void fail(const QString& path, const QFileDevice& file, int saved_errno, qint64 needed)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    if (disk_full(folder, file.error(), saved_errno, needed)) {
        throw FileDeliveryError(QStringLiteral("Der Datenträger ist voll – „%1“ konnte nicht in „%2“ "
                                               "gespeichert werden.")
                                    .arg(name, shown(folder))
                                    .toStdString());
    }
#ifdef EDQUOT
    if (saved_errno == EDQUOT) {
        throw FileDeliveryError(QStringLiteral("Das Speicherkontingent ist erschöpft – „%1“ konnte nicht in "
                                               "„%2“ gespeichert werden.")
                                    .arg(name, shown(folder))
                                    .toStdString());
    }
#endif
    if (saved_errno == EACCES || saved_errno == EPERM || saved_errno == EROFS
        || !QFileInfo(folder).isWritable()) {
        throw FileDeliveryError(
            QStringLiteral("Keine Schreibberechtigung für „%1“ – „%2“ wurde nicht gespeichert.")
                .arg(shown(folder), name)
                .toStdString());
    }
    throw FileDeliveryError(QStringLiteral("„%1“ konnte nicht gespeichert werden: %2")
                                .arg(shown(path), file.errorString())
                                .toStdString());
}

// A fresh name beside the target; hidden on Unix, so a file manager does not show it for the
// moment it exists.
QString temporary_name(const QString& path)
{
    const QFileInfo info(path);
    return info.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp")
            .arg(info.fileName())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

bool same_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes;
}

// Permissions and exact modification time of `like`, set by path: Windows refuses to set a
// time through a handle opened for reading only.
bool take_attributes(const QString& path, const QString& like)
{
    if (!QFile::setPermissions(path, QFileInfo(like).permissions()))
        return false;
    std::error_code error;
    const auto time = std::filesystem::last_write_time(QFileInfo(like).filesystemFilePath(), error);
    if (!error)
        std::filesystem::last_write_time(QFileInfo(path).filesystemFilePath(), time, error);
    return !error;
}

// Writes the temporary file; returns its path. Removes it and throws on every failure.
QString write_temporary(const QString& path, const QByteArray& bytes, const QString& like)
{
    QFile file;
    for (int attempt = 0; !file.isOpen(); ++attempt) {
        file.setFileName(temporary_name(path));
        // NewOnly creates the file itself (never opens one that is there, never follows a
        // link), with the permissions a new file normally gets.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        const int saved_errno = last_errno();
        const QFileInfo clash(file.fileName());
        // Only a clash with another file of that random name is worth a new name.
        if (attempt == 15 || !(clash.exists() || clash.isSymLink()))
            fail(path, file, saved_errno, bytes.size());
    }

    const QString temporary = file.fileName();
    const auto give_up = [&](int saved_errno) {
        file.close();
        QFile::remove(temporary);
        fail(path, file, saved_errno, bytes.size());
    };
    if (file.write(bytes) != bytes.size() || !file.flush())
        give_up(last_errno());
    if (!sync_to_disk(file))
        give_up(last_errno());
    file.close();
    if (file.error() != QFileDevice::NoError)
        give_up(last_errno());
    if (!same_bytes(temporary, bytes)) {
        QFile::remove(temporary);
        throw FileDeliveryError(
            QStringLiteral("„%1“ wurde nicht vollständig geschrieben – nicht gespeichert.").arg(shown(path)).toStdString());
    }
    if (!like.isEmpty() && !take_attributes(temporary, like)) {
        QFile::remove(temporary);
        throw FileDeliveryError(QStringLiteral("Änderungszeit und Rechte von „%1“ konnten nicht übernommen "
                                               "werden – „%2“ wurde nicht gespeichert.")
                                    .arg(shown(like), shown(path))
                                    .toStdString());
    }
    return temporary;
}

}  // namespace

NameState name_state(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        return NameState::Taken;
    if (!info.exists())
        return NameState::Free;
    if (!info.isFile())
        return NameState::Taken;
    return same_bytes(path, bytes) ? NameState::SameContent : NameState::Taken;
}

bool store_new_file(const QString& path, const QByteArray& bytes, const QString& like)
{
    const QString temporary = write_temporary(path, bytes, like);
    const MoveOutcome outcome = move_without_replacing(temporary, path);
    if (outcome == MoveOutcome::Moved)
        return true;
    QFile::remove(temporary);
    if (outcome == MoveOutcome::NameTaken)
        return false;
    throw FileDeliveryError(QStringLiteral("„%1“ konnte nicht unter seinem Namen abgelegt werden.")
                                .arg(shown(path))
                                .toStdString());
}

bool replace_file(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.isSymLink() || target.isJunction() || (target.exists() && !target.isFile()))
        return false;
    const QString temporary = write_temporary(path, bytes, QString());
    std::error_code error;
    // Renaming replaces the name itself; a link put there meanwhile is replaced, never followed.
    std::filesystem::rename(QFileInfo(temporary).filesystemFilePath(), QFileInfo(path).filesystemFilePath(), error);
    if (!error)
        return true;
    QFile::remove(temporary);
    throw FileDeliveryError(QStringLiteral("„%1“ konnte nicht ersetzt werden: %2")
                                .arg(shown(path), QString::fromLocal8Bit(error.message()))
                                .toStdString());
}

}  // namespace tabulon
