#include "delivery/new_file.h"

#include <QDir>

#include <io.h>
#include <windows.h>

namespace tabulon {

MoveOutcome move_without_replacing(const QString& from, const QString& to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing name of any kind makes the call fail.
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return MoveOutcome::Moved;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveOutcome::NameTaken
                                                                        : MoveOutcome::Failed;
}

bool sync_to_disk(QFile& file)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
}

}  // namespace tabulon
