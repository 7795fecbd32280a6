#include "validator/validation_result.h"

namespace tabulon {

// Infos, the report path and the raw output are left out. With no errors and no warnings, only the
// headline line is returned.
QString ValidationResult::summary() const
{
    QStringList lines;
    lines << QStringLiteral("KoSIT-Validierung: ") + (valid ? QStringLiteral("✓ GÜLTIG") : QStringLiteral("✗ FEHLERHAFT"));
    for (const QString& error : errors) {
        lines << QStringLiteral("  FEHLER:   ") + error;
    }
    for (const QString& warning : warnings) {
        lines << QStringLiteral("  WARNUNG:  ") + warning;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tabulon
