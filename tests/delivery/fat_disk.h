#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tabulon::test {

// A FAT file system, as on a USB stick, mounted over a fresh folder from an image file: the
// kernel's vfat through a loop device where the kernel has it, else exFAT through FUSE. Neither
// knows hard links nor renaming without replacing. Needs root and dosfstools or exfatprogs with
// exfat-fuse; otherwise `mounted()` is false and `reason()` says why.
class FatDisk
{
public:
    FatDisk();
    ~FatDisk();
    FatDisk(const FatDisk&) = delete;
    FatDisk& operator=(const FatDisk&) = delete;

    bool mounted() const { return !kind_.isEmpty(); }
    const QString& reason() const { return reason_; }
    // "vfat" or "exfat-fuse".
    const QString& kind() const { return kind_; }
    QString filePath(const QString& name) const { return mount_point_.filePath(name); }

private:
    bool try_mount(const QString& make_program, const QString& type);

    QTemporaryDir image_dir_;
    QTemporaryDir mount_point_;
    QString kind_;
    QString reason_;
};

}  // namespace tabulon::test
