#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tabulon::test {

// A tmpfs of a few KiB mounted over a fresh folder, for a disk that really runs full or really
// refuses writes. Mounting needs root; otherwise `mounted()` is false and `reason()` says why.
class SmallDisk
{
public:
    enum class Access { ReadWrite, ReadOnly };

    explicit SmallDisk(qint64 bytes, Access access = Access::ReadWrite);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString reason_;
};

}  // namespace tabulon::test
