#include "tabulon_gui/conversion_refusal.h"

#include "tabulon_gui/profiles/company_store.h"

#include <QFileInfo>

namespace tabulon {

std::optional<ConversionRefusal> ConversionRefusal::check(const QString& workbook_path,
                                                          const QString& mapping_path)
{
    if (workbook_path.isEmpty())
        return ConversionRefusal{Kind::Warning, QStringLiteral("Keine Datei"),
                                 QStringLiteral("Bitte wählen Sie eine Excel-Datei aus.")};
    if (!QFileInfo::exists(workbook_path))
        return ConversionRefusal{Kind::Critical, QStringLiteral("Datei fehlt"),
                                 QStringLiteral("Datei nicht gefunden:\n") + workbook_path};
    if (!QFileInfo::exists(mapping_path))
        return ConversionRefusal{Kind::Warning, NO_MAPPING_TITLE, NO_MAPPING_TEXT};
    return std::nullopt;
}

}  // namespace tabulon
