#include "tabulon_gui/conversion_refusal.h"

#include "tabulon_gui/profiles/company_store.h"

#include <QFileInfo>

namespace tabulon {

std::optional<ConversionRefusal> ConversionRefusal::check(const QString& workbook_path,
                                                          const QString& mapping_path)
{
    if (auto refusal = check_workbook(workbook_path))
        return refusal;
    if (!QFileInfo::exists(mapping_path))
        return ConversionRefusal{Kind::Warning, NO_MAPPING_TITLE, NO_MAPPING_TEXT};
    return std::nullopt;
}

std::optional<ConversionRefusal> ConversionRefusal::check_workbook(const QString& workbook_path)
{
    if (workbook_path.isEmpty())
        return ConversionRefusal{Kind::Warning, QStringLiteral("Keine Datei"),
                                 QStringLiteral("Bitte wählen Sie eine Excel-Datei aus.")};
    const QFileInfo file(workbook_path);
    if (!file.exists())
        return ConversionRefusal{Kind::Critical, QStringLiteral("Datei fehlt"),
                                 QStringLiteral("Datei nicht gefunden:\n") + workbook_path};
    // Anything else (an old .xls, a CSV export) fails in the reader anyway, on Windows only after
    // Excel has opened it for recalculation; saying so up front names what to do.
    const QString suffix = file.suffix().toLower();
    if (!file.isDir() && suffix != u"xlsx" && suffix != u"xlsm")
        return ConversionRefusal{Kind::Warning, QStringLiteral("Keine Excel-Arbeitsmappe"),
                                 QStringLiteral("„%1“ ist keine Excel-Arbeitsmappe im Format .xlsx oder .xlsm.\n"
                                                "Bitte die Rechnung in Excel als .xlsx speichern und diese Datei "
                                                "wählen.")
                                     .arg(file.fileName())};
    return std::nullopt;
}

}  // namespace tabulon
