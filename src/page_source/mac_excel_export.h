#pragma once

#include "platform/clock.h"
#include "platform/process_runner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tabulon {

// Prints "ja" when a workbook of the file name in argument 1 is open in Excel, else "nein".
inline constexpr char MAC_IS_OPEN_SCRIPT[] =
    "on run argv\n"
    "  tell application \"Microsoft Excel\"\n"
    "    repeat with i from 1 to (count of workbooks)\n"
    "      if (name of workbook i) is (item 1 of argv) then return \"ja\"\n"
    "    end repeat\n"
    "  end tell\n"
    "  return \"nein\"\n"
    "end run\n";

// Arguments: the PDF's POSIX path, the sheet name or "", the workbook's file name. The path is
// turned into an HFS path outside the tell block (inside it Excel would get the conversion and
// answer -50); workbooks are walked by index, since iterating the collection also gives -50.
inline constexpr char MAC_EXPORT_SCRIPT[] =
    "on run argv\n"
    "  set pdfHFS to (POSIX file (item 1 of argv)) as text\n"
    "  set sheetName to item 2 of argv\n"
    "  set xlsxName to item 3 of argv\n"
    "  with timeout of 180 seconds\n"
    "    tell application \"Microsoft Excel\"\n"
    "      set wb to missing value\n"
    "      repeat with i from 1 to (count of workbooks)\n"
    "        if (name of workbook i) is xlsxName then\n"
    "          set wb to workbook i\n"
    "          exit repeat\n"
    "        end if\n"
    "      end repeat\n"
    "      if wb is missing value then error \"Arbeitsmappe ist in Excel nicht geöffnet: \" & xlsxName\n"
    "      if sheetName is not \"\" then\n"
    "        activate object worksheet sheetName of wb\n"
    "        save as active sheet filename pdfHFS file format PDF file format\n"
    "      else\n"
    "        save workbook as wb filename pdfHFS file format PDF file format\n"
    "      end if\n"
    "    end tell\n"
    "  end timeout\n"
    "  return \"ok\"\n"
    "end run\n";

// Closes the first workbook of the file name in argument 1 without saving.
inline constexpr char MAC_CLOSE_SCRIPT[] =
    "on run argv\n"
    "  tell application \"Microsoft Excel\"\n"
    "    repeat with i from 1 to (count of workbooks)\n"
    "      if (name of workbook i) is (item 1 of argv) then\n"
    "        close workbook i saving no\n"
    "        exit repeat\n"
    "      end if\n"
    "    end repeat\n"
    "  end tell\n"
    "end run\n";

// The folder Excel writes its PDF into: ~/Library/Application Support/Nordhalm/Tabulon/PDF-Export.
// Excel's sandbox may ask the user once to grant access to it.
QString MAC_EXPORT_DIR();

// Excel's PDF print of a workbook on macOS, driven by AppleScript through osascript. A workbook
// that is not open yet is opened in the background and closed again without saving; the export
// file is removed in every case.
class MacExcelExport
{
public:
    static constexpr std::chrono::milliseconds OSA_TIMEOUT{60'000};
    static constexpr std::chrono::milliseconds OPEN_TIMEOUT{30'000};
    static constexpr std::chrono::milliseconds OPEN_WAIT{60'000};
    static constexpr std::chrono::milliseconds OPEN_POLL{500};
    static constexpr std::chrono::milliseconds EXPORT_TIMEOUT{200'000};
    static constexpr std::chrono::milliseconds FILE_WAIT{180'000};
    static constexpr std::chrono::milliseconds FILE_POLL{250};
    static constexpr std::chrono::seconds LEFTOVER_AGE{3600};

    MacExcelExport(ProcessRunner& runner, Clock& clock, QString export_dir = MAC_EXPORT_DIR(),
                   QString excel_app = QStringLiteral("/Applications/Microsoft Excel.app"));

    // The PDF bytes of the workbook, or of the one sheet. Throws ExcelExportError (or
    // ProcessError for a time-out) with a German message.
    QByteArray export_pdf(const QString& workbook_path, const std::optional<QString>& sheet_name);

    // Runs osascript -e `script` with the script's arguments.
    ProcessResult _osa(const char* script, const QStringList& arguments,
                       std::chrono::milliseconds timeout = OSA_TIMEOUT);

    // The error text of a failed osascript run, with a hint when macOS refused the automation.
    static QString _osa_error(const ProcessResult& result);

private:
    void _remove_leftovers() const;
    // Opens the workbook in the background unless it is open; true when it was opened here.
    bool _ensure_open(const QString& absolute_path, const QString& file_name);
    void _wait_for_complete_file(const QString& path);
    void _close_workbook(const QString& file_name);

    ProcessRunner& runner_;
    Clock& clock_;
    QString export_dir_;
    QString excel_app_;
};

}  // namespace tabulon
