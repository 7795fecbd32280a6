#pragma once

#include <QString>

#include <optional>

namespace tabulon {

// Why a conversion cannot start, as the message box that says so.
struct ConversionRefusal {
    enum class Kind { Warning, Critical };

    Kind kind;
    QString title;
    QString text;

    // The refusal for the trimmed workbook field and the active mapping file, checked in this
    // order: the workbook (check_workbook), then no mapping file. None when the run may start.
    static std::optional<ConversionRefusal> check(const QString& workbook_path, const QString& mapping_path);

    // The refusal for the trimmed workbook field alone, checked in this order: no workbook,
    // nothing at that path, a file that is no .xlsx or .xlsm workbook by its name (a folder
    // passes and is reported by the reader). The mapping dialog's preview refuses the same.
    static std::optional<ConversionRefusal> check_workbook(const QString& workbook_path);
};

}  // namespace tabulon
