#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// Outcome of one validation of an invoice XML.
struct ValidationResult {
    bool valid = false;
    QStringList errors;
    QStringList warnings;
    QStringList infos;
    std::optional<QString> report_path;  // copy of the validator's report, when one was kept
    QString raw_output;                  // the external validator's complete console output

    // "KoSIT-Validierung: ✓ GÜLTIG" or "… ✗ FEHLERHAFT", then one line per error and per warning.
    QString summary() const;
};

}  // namespace tabulon
