#include "delivery/new_file_posix.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tabulon {

namespace {

// The errno values by which a file system says that it has no such call at all, rather than
// refusing it for this one file.
bool not_offered(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Linux answers link() with EPERM on file systems without hard links (FAT, exFAT, some FUSE).
bool links_not_offered(int error)
{
    return error == EPERM || not_offered(error);
}

timespec modified_at(const struct stat& state)
{
#ifdef __APPLE__
    return state.st_mtimespec;
#else
    return state.st_mtim;
#endif
}

class Descriptor
{
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }
    // Closes now, for the error that some network file systems report only here.
    bool close()
    {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return ::close(descriptor) == 0;
    }

private:
    int descriptor_;
};

bool write_all(int descriptor, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool copy_bytes(int source, int target)
{
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!write_all(target, buffer.data(), static_cast<size_t>(got)))
            return false;
    }
}

// Reads both files back from their start; the copy counts only when it holds exactly the bytes.
bool same_bytes(int source, int target)
{
    std::array<char, 32 * 1024> ours{};
    std::array<char, 32 * 1024> theirs{};
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(source, ours.data(), ours.size(), offset);
        if (got < 0)
            return false;
        // At the end of the source one byte is asked for: the copy must end there too.
        const ssize_t copied = ::pread(target, theirs.data(), got == 0 ? 1 : static_cast<size_t>(got), offset);
        if (copied != got)
            return false;
        if (got == 0)
            return true;
        if (std::memcmp(ours.data(), theirs.data(), static_cast<size_t>(got)) != 0)
            return false;
        offset += got;
    }
}

// The permissions and modification time of the written file go with it (archive copies keep
// them). A file system that stores no permissions gives every file the same ones, so nothing is
// asked of it then.
bool same_attributes(int target, const struct stat& created, const struct stat& source)
{
    const mode_t mode = source.st_mode & 07777;
    if ((created.st_mode & 07777) != mode && ::fchmod(target, mode) != 0)
        return false;
    const timespec times[2] = {{0, UTIME_OMIT}, modified_at(source)};
    return ::futimens(target, times) == 0;
}

// Removes `path` only while it still is the file `created`; someone may have put another file
// there since.
void remove_created(const char* path, const struct stat& created)
{
    struct stat named {};
    if (::lstat(path, &named) == 0 && named.st_dev == created.st_dev && named.st_ino == created.st_ino)
        ::unlink(path);
}

// The last way: a new file created exclusively under the final name (never a name that exists,
// never through a link), filled, synced and compared; only then the temporary file goes.
MoveOutcome copy_into_new_name(const char* from, const char* to)
{
    const Descriptor source(::open(from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat state {};
    if (!source.valid() || ::fstat(source.get(), &state) != 0)
        return MoveOutcome::Failed;
    Descriptor target(::open(to, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, state.st_mode & 07777));
    if (!target.valid())
        return errno == EEXIST ? MoveOutcome::NameTaken : MoveOutcome::Failed;
    struct stat created {};
    if (::fstat(target.get(), &created) == 0 && copy_bytes(source.get(), target.get())
        && same_attributes(target.get(), created, state) && ::fsync(target.get()) == 0
        && same_bytes(source.get(), target.get()) && target.close()) {
        ::unlink(from);
        return MoveOutcome::Moved;
    }
    const int error = errno;
    remove_created(to, created);
    errno = error;
    return MoveOutcome::Failed;
}

// A hard link refuses an existing name of any kind and never follows a link; the temporary name
// is dropped afterwards.
MoveOutcome link_then_unlink(const char* from, const char* to)
{
    if (::link(from, to) == 0) {
        ::unlink(from);
        return MoveOutcome::Moved;
    }
    if (errno == EEXIST)
        return MoveOutcome::NameTaken;
    return links_not_offered(errno) ? copy_into_new_name(from, to) : MoveOutcome::Failed;
}

MoveOutcome rename_without_replacing(const char* from, const char* to)
{
#if defined(__APPLE__)
    if (::renamex_np(from, to, RENAME_EXCL) == 0)
        return MoveOutcome::Moved;
#elif defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return MoveOutcome::Moved;
#else
    errno = ENOSYS;
#endif
    if (errno == EEXIST)
        return MoveOutcome::NameTaken;
    return not_offered(errno) ? link_then_unlink(from, to) : MoveOutcome::Failed;
}

SystemFailure kind_of(int error)
{
    switch (error) {
    case ENOSPC:
        return SystemFailure::DiskFull;
#ifdef EDQUOT
    case EDQUOT:
        return SystemFailure::QuotaExceeded;
#endif
    case EACCES:
    case EPERM:
    case EROFS:
        return SystemFailure::NotPermitted;
    default:
        return SystemFailure::Other;
    }
}

}  // namespace

MoveOutcome move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                   MoveWay first)
{
    switch (first) {
    case MoveWay::Rename:
        return rename_without_replacing(from.c_str(), to.c_str());
    case MoveWay::Link:
        return link_then_unlink(from.c_str(), to.c_str());
    case MoveWay::Copy:
        return copy_into_new_name(from.c_str(), to.c_str());
    }
    return MoveOutcome::Failed;
}

MoveOutcome move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return move_without_replacing(from, to, MoveWay::Rename);
}

bool move_replacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool sync_to_disk(int descriptor)
{
    return ::fsync(descriptor) == 0;
}

bool copy_modification_time(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(from, error);
    if (!error)
        std::filesystem::last_write_time(to, time, error);
    return !error;
}

SystemError last_system_error()
{
    const int code = errno;
    return {code, kind_of(code), code == 0 ? std::string() : std::system_category().message(code)};
}

}  // namespace tabulon
