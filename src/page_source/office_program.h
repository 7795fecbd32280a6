#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tabulon {

// An office program that prints a workbook, or one sheet of it, as PDF.
struct OfficeProgram {
    // (workbook path, sheet name or none) -> PDF bytes, throwing with a German message on every
    // failure.
    using PdfExport = std::function<QByteArray(const QString& workbook_path, const std::optional<QString>& sheet_name)>;

    // "Microsoft Excel", "LibreOffice": for the log and the messages.
    QString name;
    PdfExport print;
};

// The office programs installed on this machine, in the order they are tried: Microsoft Excel
// (through COM on Windows, AppleScript on macOS), then LibreOffice (soffice on PATH or in its
// usual installation folder). Empty when there is neither.
QList<OfficeProgram> installed_office_programs();

}  // namespace tabulon
