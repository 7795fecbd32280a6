#pragma once

#include "platform/process_runner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tabulon {

// Where LibreOffice lives when it is not on PATH: its Windows and macOS installations.
inline const QStringList SOFFICE_INSTALL_PATHS{
    QStringLiteral("C:/Program Files/LibreOffice/program/soffice.exe"),
    QStringLiteral("C:/Program Files (x86)/LibreOffice/program/soffice.exe"),
    QStringLiteral("/Applications/LibreOffice.app/Contents/MacOS/soffice"),
};

// The soffice program: the first on `search_dirs` (empty: PATH), else the first existing entry
// of `install_paths`; empty when there is none.
QString find_soffice(const QStringList& search_dirs = {}, const QStringList& install_paths = SOFFICE_INSTALL_PATHS);

// LibreOffice's PDF/A-3b print of a workbook, headless. Every run has a user profile of its own in
// a temporary folder, so a LibreOffice the user has open is neither used nor disturbed, and works
// on a copy of the workbook, so no lock file appears beside the user's file.
class LibreOfficeExport
{
public:
    static constexpr std::chrono::milliseconds CONVERT_TIMEOUT{120'000};

    LibreOfficeExport(ProcessRunner& runner, QString soffice);

    // The PDF bytes of the workbook, or of the one sheet `sheet_name` (the others are hidden in
    // the copy). Throws PageSourceError, ProcessError (time-out) or WorkbookError with a German
    // message; the temporary folder is removed in every case.
    QByteArray export_pdf(const QString& workbook_path, const std::optional<QString>& sheet_name);

    // The command line for converting `input` into `out_dir` with the profile at `profile_dir`.
    QStringList _arguments(const QString& profile_dir, const QString& out_dir, const QString& input) const;

private:
    ProcessRunner& runner_;
    QString soffice_;
};

}  // namespace tabulon
