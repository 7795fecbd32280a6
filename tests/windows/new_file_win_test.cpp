// The Windows file operations of src/delivery/new_file_win.cpp, cross-compiled and run under
// Wine (tests/windows/run_under_wine): on Linux they are never built otherwise. Without Qt and
// GoogleTest, which have no Windows build here; prints each failed check and ends with status 1.

#include "delivery/new_file_win.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <source_location>
#include <string>
#include <string_view>

using namespace tabulon;

namespace {

// Counted by check and turned into main's exit status.
int failures = 0;

// The default argument takes the caller's position, so a failure prints the line of the calling
// test. check_equal passes its own position on for the same reason.
void check(bool passed, std::string_view what, std::source_location where = std::source_location::current())
{
    if (passed)
        return;
    ++failures;
    std::printf("FAILED (line %u): %.*s\n", static_cast<unsigned>(where.line()), static_cast<int>(what.size()),
                what.data());
}

// Keeps ASCII characters and turns every other one into '?', so "Müller" prints as "M?ller".
std::string utf8(std::wstring_view text)
{
    std::string bytes;
    for (const wchar_t c : text)
        bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

void check_equal(const std::wstring& actual, const std::wstring& expected,
                 std::source_location where = std::source_location::current())
{
    check(actual == expected, utf8(actual) + " is not " + utf8(expected), where);
}

std::wstring current_folder()
{
    // The first call, with no buffer, returns the size including the terminating null. The second
    // returns the length without it, so resize drops the null.
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

bool write_file(const std::wstring& path, std::string_view bytes)
{
    // CREATE_NEW fails on an existing name, so no file is overwritten here. Paths go through
    // long_path because the test folders pass 260 characters.
    const HANDLE file = CreateFileW(long_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as failure, just like a failed call.
    const bool done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
                      && written == bytes.size();
    CloseHandle(file);
    return done;
}

std::string read_file(const std::wstring& path)
{
    const HANDLE file = CreateFileW(long_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // The checks compare against this marker when they expect a file to be gone.
    if (file == INVALID_HANDLE_VALUE)
        return "<fehlt>";
    // One read of at most 4096 bytes is enough for the short contents written here; the string is
    // then cut to the bytes read.
    std::string bytes(4096, '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

bool is_folder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(long_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FILETIME modified(const std::wstring& path)
{
    // Zeroed, so a file that cannot be opened yields a time that matches nothing set here.
    FILETIME time{};
    const HANDLE file = CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        GetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
    }
    return time;
}

// Removes depth first, because RemoveDirectoryW only removes an empty folder.
void remove_tree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(long_path(folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                remove_tree(path);
            else
                DeleteFileW(long_path(path).c_str());
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(long_path(folder).c_str());
}

void long_paths_are_absolute_and_prefixed()
{
    check_equal(long_path(L"C:\\Rechnungen\\RE_1.pdf"), L"\\\\?\\C:\\Rechnungen\\RE_1.pdf");
    // Slashes become backslashes, and . and .. are resolved, so "2025\.." cancels out.
    check_equal(long_path(L"C:/Rechnungen/./2025/../RE_1.pdf"), L"\\\\?\\C:\\Rechnungen\\RE_1.pdf");
    check_equal(long_path(L"\\\\server\\freigabe\\RE_1.pdf"), L"\\\\?\\UNC\\server\\freigabe\\RE_1.pdf");
    check_equal(long_path(L"//server/freigabe/RE_1.pdf"), L"\\\\?\\UNC\\server\\freigabe\\RE_1.pdf");
    check_equal(long_path(L"\\\\?\\C:\\schon\\lang"), L"\\\\?\\C:\\schon\\lang");
    check_equal(long_path(L"\\\\.\\pipe\\tabulon"), L"\\\\.\\pipe\\tabulon");
    // A relative path is made absolute against the current folder.
    check_equal(long_path(L"aus\\RE_1.pdf"), L"\\\\?\\" + current_folder() + L"\\aus\\RE_1.pdf");
}

// A synced folder several levels deep with a long customer name passes 260 characters.
void files_take_their_names_in_a_folder_beyond_260_characters(const std::wstring& base)
{
    std::wstring folder = base;
    // Each level adds 34 characters, and the loop stops at the first length of 300 or more. Every
    // level is created along the way, since a folder can only be made inside an existing one.
    while (folder.size() < 300) {
        folder += L"\\Kunde Müller & Söhne Holzbau GmbH";
        check(CreateDirectoryW(long_path(folder).c_str(), nullptr), "create a deep folder");
    }
    const std::wstring name = folder + L"\\RE_2025-0042_Müller & Söhne Holzbau GmbH.pdf";
    // MAX_PATH is 260.
    check(name.size() > MAX_PATH, "the path is a long one");

    check(write_file(folder + L"\\.tmp1", "erste"), "write the first temporary file");
    check(move_without_replacing(folder + L"\\.tmp1", name) == MoveOutcome::Moved, "the first file takes the name");
    check(read_file(name) == "erste", "the name holds the first file");

    check(write_file(folder + L"\\.tmp2", "zweite"), "write the second temporary file");
    // .tmp2 is refused here and stays in place, so the next steps reuse it.
    check(move_without_replacing(folder + L"\\.tmp2", name) == MoveOutcome::NameTaken, "a taken name is refused");
    check(read_file(name) == "erste", "the first file is kept");
    check(read_file(folder + L"\\.tmp2") == "zweite", "the refused file stays where it was");

    const std::wstring held = folder + L"\\Ordner.pdf";
    check(CreateDirectoryW(long_path(held).c_str(), nullptr), "create a folder under a file's name");
    // A folder under the target name is refused by both kinds of move.
    check(move_without_replacing(folder + L"\\.tmp2", held) == MoveOutcome::NameTaken, "a folder's name is refused");
    check(!move_replacing(folder + L"\\.tmp2", held), "a folder is never replaced");
    check(is_folder(held), "the folder stays");

    // This move consumes .tmp2.
    check(move_replacing(folder + L"\\.tmp2", name), "a file is replaced where asked");
    check(read_file(name) == "zweite", "the name holds the replacing file");
    check(read_file(folder + L"\\.tmp2") == "<fehlt>", "the replacing file has left its temporary name");

    const std::wstring like = folder + L"\\Vorlage.pdf";
    check(write_file(like, "vorlage"), "write a file whose time is copied");
    const HANDLE file = CreateFileW(long_path(like).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const FILETIME march_2024{0x12345670, 0x01DA6E9F};
    // The third time argument is the last write time, which copy_modification_time is then checked
    // against.
    check(SetFileTime(file, nullptr, nullptr, &march_2024), "set a time of its own");
    CloseHandle(file);
    check(copy_modification_time(like, name), "the time is copied");
    const FILETIME copied = modified(name);
    // Both halves must match, so the copy keeps the full precision.
    check(copied.dwLowDateTime == march_2024.dwLowDateTime && copied.dwHighDateTime == march_2024.dwHighDateTime,
          "the copy has exactly that time");
    check(!copy_modification_time(folder + L"\\fehlt.pdf", name), "a missing file gives no time");

    const HANDLE written = CreateFileW(long_path(folder + L"\\.tmp3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    // _open_osfhandle hands the handle to the C runtime. _close then closes it, so no CloseHandle
    // follows.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(written), _O_WRONLY | _O_BINARY);
    check(descriptor >= 0 && _write(descriptor, "x", 1) == 1, "write through a C runtime descriptor");
    check(sync_to_disk(descriptor), "what was written reaches the disk");
    _close(descriptor);
}

// The user reads the system's own reason, and the kinds that have a German sentence of their
// own are told apart.
void failures_carry_the_systems_reason(const std::wstring& base)
{
    check(move_without_replacing(base + L"\\fehlt.tmp", base + L"\\RE_1.pdf") == MoveOutcome::Failed,
          "moving a missing file fails");
    // Read right after the failed move, before another call can change the thread's last error.
    const SystemError missing = last_system_error();
    check(missing.code == ERROR_FILE_NOT_FOUND, "the code is kept: " + std::to_string(missing.code));
    check(missing.kind == SystemFailure::Other, "a missing file is no full disk");
    // The system text must come without its trailing line break, so it can be embedded in a
    // sentence.
    check(!missing.reason.empty() && missing.reason.back() != '\n' && missing.reason.back() != '\r',
          "the reason is the system's text without its line break: '" + missing.reason + "'");

    const struct {
        DWORD code;
        SystemFailure kind;
    } cases[] = {
        {ERROR_DISK_FULL, SystemFailure::DiskFull},
        {ERROR_HANDLE_DISK_FULL, SystemFailure::DiskFull},
        {1295, SystemFailure::QuotaExceeded},  // ERROR_DISK_QUOTA_EXCEEDED
        {ERROR_ACCESS_DENIED, SystemFailure::NotPermitted},
        {ERROR_WRITE_PROTECT, SystemFailure::NotPermitted},
        {ERROR_SHARING_VIOLATION, SystemFailure::Other},
    };
    for (const auto& c : cases) {
        // Setting the code directly tests the mapping without causing a real failure.
        SetLastError(c.code);
        const SystemError error = last_system_error();
        check(error.kind == c.kind, "kind of system error " + std::to_string(c.code));
        check(!error.reason.empty() && error.reason != "Unknown error",
              "reason of system error " + std::to_string(c.code) + ": '" + error.reason + "'");
    }
    SetLastError(0);
    // Code 0 gives an empty reason.
    check(last_system_error().reason.empty(), "no error, no reason");
}

}  // namespace

int main()
{
    std::wstring temp(MAX_PATH + 1, L'\0');
    // GetTempPathW returns the length without the null, and the path ends in a backslash, so the
    // folder name is appended directly.
    temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
    // The process id keeps the folders of parallel runs apart.
    const std::wstring base = temp + L"tabulon-" + std::to_wstring(GetCurrentProcessId());
    check(CreateDirectoryW(long_path(base).c_str(), nullptr), "create the test folder");

    long_paths_are_absolute_and_prefixed();
    files_take_their_names_in_a_folder_beyond_260_characters(base);
    failures_carry_the_systems_reason(base);

    // Runs even after failed checks, so the long tree does not stay behind.
    remove_tree(base);
    std::printf("%s: %d failed\n", failures == 0 ? "OK" : "FAILED", failures);
    return failures == 0 ? 0 : 1;
}
