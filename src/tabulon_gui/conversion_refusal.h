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
    // order: no workbook, nothing at that path (a folder passes), no mapping file. None when
    // the run may start.
    static std::optional<ConversionRefusal> check(const QString& workbook_path, const QString& mapping_path);
};

}  // namespace tabulon
