#include "delivery/new_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tabulon {

namespace {

// link() refuses an existing name of any kind and never follows a link; the temporary name is
// dropped afterwards. Used where renameat2 is not available (macOS, file systems without it).
MoveOutcome link_then_unlink(const QByteArray& from, const QByteArray& to)
{
    if (::link(from.constData(), to.constData()) != 0)
        return errno == EEXIST ? MoveOutcome::NameTaken : MoveOutcome::Failed;
    ::unlink(from.constData());
    return MoveOutcome::Moved;
}

}  // namespace

MoveOutcome move_without_replacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::Moved;
    if (errno == EEXIST)
        return MoveOutcome::NameTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return MoveOutcome::Failed;
#endif
    return link_then_unlink(source, target);
}

bool sync_to_disk(QFile& file)
{
    return ::fsync(file.handle()) == 0;
}

}  // namespace tabulon
