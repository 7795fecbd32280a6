/*
 * Mounts a tmpfs of the given size over a fresh temporary folder, read-only if asked, and detaches
 * it again when the object is destroyed. Without root, or when the mount fails, it only records
 * why.
 */
#include "small_disk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace tabulon::test {

SmallDisk::SmallDisk(qint64 bytes, Access access)
{
    if (::geteuid() != 0) {
        reason_ = QStringLiteral("needs root to mount a small tmpfs; not root, so skipped");
        return;
    }
    const QByteArray target = QFile::encodeName(dir_.path());
    // tmpfs takes its size in bytes through the size= option, for example "size=65536" for 64 KiB.
    const QByteArray options = "size=" + QByteArray::number(bytes);
    const unsigned long flags = access == Access::ReadOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL;
    if (::mount("tmpfs", target.constData(), "tmpfs", flags, options.constData()) != 0) {
        reason_ = QStringLiteral("mounting a tmpfs failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

}  // namespace tabulon::test
