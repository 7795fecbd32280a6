#include "delivery/stored_file.h"

#include "delivery/file_delivery_error.h"
#include "delivery/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <filesystem>

namespace tabulon {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

std::filesystem::path native(const QString& path)
{
    return QFileInfo(path).filesystemFilePath();
}

QString reason_of(const SystemError& error)
{
    return QString::fromStdString(error.reason);
}

// What went wrong, taken at once: closing or removing the file afterwards resets Qt's error and
// may overwrite the system's.
struct WriteFailure {
    QFileDevice::FileError qt_error = QFileDevice::NoError;
    QString qt_reason;
    SystemError system;

    static WriteFailure of(const QFileDevice& file)
    {
        const SystemError system = last_system_error();
        return {file.error(), file.errorString(), system};
    }
};

bool disk_full(const QString& folder, const WriteFailure& failure, qint64 needed)
{
    if (failure.qt_error == QFileDevice::ResourceError || failure.system.kind == SystemFailure::DiskFull)
        return true;
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < needed;
}

// The German reason for a failed write into `folder`. The system's error tells the cases apart
// where Qt's own error code does not (quota, read-only file system); any other failure is told
// in the system's words.
[[noreturn]] void fail(const QString& path, const WriteFailure& failure, qint64 needed)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    if (disk_full(folder, failure, needed)) {
        throw FileDeliveryError(QStringLiteral("Der Datenträger ist voll – „%1“ konnte nicht in „%2“ "
                                               "gespeichert werden.")
                                    .arg(name, shown(folder))
                                    .toStdString());
    }
    if (failure.system.kind == SystemFailure::QuotaExceeded) {
        throw FileDeliveryError(QStringLiteral("Das Speicherkontingent ist erschöpft – „%1“ konnte nicht in "
                                               "„%2“ gespeichert werden.")
                                    .arg(name, shown(folder))
                                    .toStdString());
    }
    if (failure.system.kind == SystemFailure::NotPermitted || !QFileInfo(folder).isWritable()) {
        throw FileDeliveryError(
            QStringLiteral("Keine Schreibberechtigung für „%1“ – „%2“ wurde nicht gespeichert.")
                .arg(shown(folder), name)
                .toStdString());
    }
    const QString reason = failure.system.code != 0 ? reason_of(failure.system) : failure.qt_reason;
    throw FileDeliveryError(QStringLiteral("„%1“ konnte nicht gespeichert werden: %2")
                                .arg(shown(path), reason)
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

// Read a piece at a time: the file is compared, not held beside the bytes.
bool same_bytes(const QString& path, const QByteArray& bytes)
{
    constexpr qsizetype PIECE = 256 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    QByteArray piece(qBound<qsizetype>(1, bytes.size(), PIECE), Qt::Uninitialized);
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 read = file.read(piece.data(), qMin(PIECE, bytes.size() - done));
        if (read <= 0 || QByteArrayView(piece.constData(), read) != QByteArrayView(bytes).sliced(done, read))
            return false;
        done += read;
    }
    return file.read(piece.data(), 1) == 0;
}

// Permissions and exact modification time of `like`, set by path: Windows refuses to set a
// time through a handle opened for reading only.
bool take_attributes(const QString& path, const QString& like)
{
    return QFile::setPermissions(path, QFileInfo(like).permissions()) && copy_modification_time(native(like), native(path));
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
        const WriteFailure failure = WriteFailure::of(file);
        const QFileInfo clash(file.fileName());
        // Only a clash with another file of that random name is worth a new name.
        if (attempt == 15 || !(clash.exists() || clash.isSymLink()))
            fail(path, failure, bytes.size());
    }

    const QString temporary = file.fileName();
    const auto give_up = [&] {
        const WriteFailure failure = WriteFailure::of(file);
        file.close();
        QFile::remove(temporary);
        fail(path, failure, bytes.size());
    };
    if (file.write(bytes) != bytes.size() || !file.flush() || !sync_to_disk(file.handle()))
        give_up();
    file.close();
    if (file.error() != QFileDevice::NoError)
        give_up();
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
    const MoveOutcome outcome = move_without_replacing(native(temporary), native(path));
    if (outcome == MoveOutcome::Moved)
        return true;
    const SystemError error = last_system_error();
    QFile::remove(temporary);
    if (outcome == MoveOutcome::NameTaken)
        return false;
    throw FileDeliveryError(QStringLiteral("„%1“ konnte nicht unter seinem Namen abgelegt werden: %2")
                                .arg(shown(path), reason_of(error))
                                .toStdString());
}

bool replace_file(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.isSymLink() || target.isJunction() || (target.exists() && !target.isFile()))
        return false;
    const QString temporary = write_temporary(path, bytes, QString());
    // Renaming replaces the name itself; a link put there meanwhile is replaced, never followed.
    if (move_replacing(native(temporary), native(path)))
        return true;
    const SystemError error = last_system_error();
    QFile::remove(temporary);
    throw FileDeliveryError(QStringLiteral("„%1“ konnte nicht ersetzt werden: %2")
                                .arg(shown(path), reason_of(error))
                                .toStdString());
}

QString numbered_name(const QString& base_name, int number)
{
    return number == 1 ? base_name : QStringLiteral("%1_%2").arg(base_name).arg(number);
}

std::optional<KeptCopy> keep_once(const QString& folder, const QString& base_name, const QString& extension,
                                  const QByteArray& bytes, const QString& like)
{
    const QDir dir(folder);
    KeptCopy kept;
    for (int number = 1; number <= MAX_NAME_NUMBER; ++number) {
        kept.path = dir.filePath(numbered_name(base_name, number) + extension);
        const NameState state = name_state(kept.path, bytes);
        if (number == 1) {
            kept.first_name_taken = state != NameState::Free;
        }
        if (state == NameState::SameContent) {
            kept.already_kept = true;
            return kept;
        }
        if (state == NameState::Free && store_new_file(kept.path, bytes, like)) {
            return kept;
        }
    }
    return std::nullopt;
}

}  // namespace tabulon
