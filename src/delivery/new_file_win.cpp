/*
 * Implements the delivery file calls for Windows: moving a file under a new name with or without
 * replacing, flushing a C descriptor to disk, copying a modification time, and reporting the last
 * Win32 error. Every path given to a Win32 call goes through long_path first, which makes it
 * absolute and adds the verbatim prefix. Failures are read with GetLastError right after the
 * failing call. last_system_error then turns that code into a SystemFailure kind and a UTF-8 text
 * from FormatMessageW. Handle closes whatever CreateFileW opened once it leaves scope.
 */
#include "delivery/new_file_win.h"

#include <io.h>
#include <windows.h>

#include <string_view>

namespace tabulon {

namespace {

// The verbatim prefix that long_path adds; a path already starting with it, or with DEVICE, is
// passed on as it is.
constexpr std::wstring_view VERBATIM = L"\\\\?\\";
constexpr std::wstring_view DEVICE = L"\\\\.\\";
// A full path starting with two backslashes names a share, so \\server\share\a is rewritten to
// \\?\UNC\server\share\a.
constexpr std::wstring_view SHARE = L"\\\\";
// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers do not name.
constexpr DWORD DISK_QUOTA_EXCEEDED = 1295;

// Owns one Win32 handle and closes it on destruction; it cannot be copied, so the handle is closed
// only once.
class Handle
{
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return handle_; }
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with a null handle, so that is
    // the value tested.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Opens the file or link itself (never what a link points to) for its attributes only.
Handle attributes_of(const std::filesystem::path& path, DWORD access)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened as well, OPEN_EXISTING never creates
    // anything, and full sharing keeps other openers of the file working.
    return Handle(CreateFileW(long_path(path.native()).c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Both disk-full codes map to DiskFull; any code not listed maps to Other.
SystemFailure kind_of(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return SystemFailure::DiskFull;
    case DISK_QUOTA_EXCEEDED:
        return SystemFailure::QuotaExceeded;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return SystemFailure::NotPermitted;
    default:
        return SystemFailure::Other;
    }
}

std::string utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    // The length is passed explicitly, so no terminator is needed. The first call returns the byte
    // count and the second fills the string; for L"ä" the size is 2.
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The system's own text for `error`; language 0 lets Windows take the user's language.
std::string error_text(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When FormatMessageW fails, length is 0 and buffer stays null, so the view is empty and the
    // number text is used instead.
    std::wstring_view text(buffer, length);
    // System messages end in CR LF and sometimes a space; all of these are trimmed.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.remove_suffix(1);
    std::string reason = text.empty() ? "Systemfehler " + std::to_string(error) : utf8(text);
    // The text views into the buffer, so the buffer is freed only after reason has been built from
    // it.
    LocalFree(buffer);
    return reason;
}

}  // namespace

std::wstring long_path(const std::wstring& path)
{
    if (path.starts_with(VERBATIM) || path.starts_with(DEVICE))
        return path;
    // Called with no buffer, GetFullPathNameW returns the size needed including the terminator; 0
    // means failure, and then the path is kept unchanged.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // A result at or above needed means the buffer was too small, because the call returned a size
    // instead of writing; the original path is then kept.
    if (length == 0 || length >= needed)
        return path;
    // A successful call returns a length without the terminator, so the trailing NUL is dropped.
    // For example, C:\data\..\out\a.pdf becomes \\?\C:\out\a.pdf.
    full.resize(length);
    if (full.starts_with(SHARE))
        return std::wstring(VERBATIM) + L"UNC\\" + full.substr(SHARE.size());
    return std::wstring(VERBATIM) + full;
}

MoveOutcome move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing name of any kind makes the call fail.
    if (MoveFileExW(long_path(from.native()).c_str(), long_path(to.native()).c_str(), MOVEFILE_WRITE_THROUGH))
        return MoveOutcome::Moved;
    // Either exists code counts as a taken name. Any other failure leaves its code in place for
    // last_system_error.
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveOutcome::NameTaken
                                                                        : MoveOutcome::Failed;
}

bool move_replacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return MoveFileExW(long_path(from.native()).c_str(), long_path(to.native()).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// _get_osfhandle returns -1 for a descriptor that is not open, and then nothing is flushed.
bool sync_to_disk(int descriptor)
{
    const intptr_t handle = _get_osfhandle(descriptor);
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle));
}

// By handle, each opened for what it needs only: Windows refuses to set a time through a handle
// opened for reading.
bool copy_modification_time(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The source handle lives in its own block, so it is closed before the target is opened.
    FILETIME written{};
    {
        const Handle source = attributes_of(from, FILE_READ_ATTRIBUTES);
        if (!source.valid() || !GetFileTime(source.get(), nullptr, nullptr, &written))
            return false;
    }
    const Handle target = attributes_of(to, FILE_WRITE_ATTRIBUTES);
    return target.valid() && SetFileTime(target.get(), nullptr, nullptr, &written);
}

SystemError last_system_error()
{
    const DWORD code = GetLastError();
    // Code 0 gives an empty reason instead of a system message.
    return {static_cast<long>(code), kind_of(code), code == 0 ? std::string() : error_text(code)};
}

}  // namespace tabulon
