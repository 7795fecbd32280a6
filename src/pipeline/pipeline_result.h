#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// What one run of TabulonPipeline::process gives back. A plain value; the window and the
// headless command read it after the run.
struct PipelineResult {
    // True only when the run reached its last step.
    bool success = false;
    std::optional<QString> pdf_path;
    std::optional<QString> xml_path;
    // Hints for the user: the reader's warnings, then the rule check's notes, then the
    // validator's errors (or that it could not run), a PDF without its XML, then an e-mail
    // failure notice.
    QStringList warnings;
    // Why the run failed: a fixed first line, a line break and the failing stage's description.
    std::optional<QString> error;

    // The error text to show; "Unbekannter Fehler" when a failed run carries none.
    QString error_text() const;

    // The text of the success message: "eRechnung erfolgreich erstellt!", the paths and the
    // notes, one per line.
    QString success_text() const;

    // The record as one JSON object with the keys workbook, success, pdf_path, xml_path,
    // warnings and error (absent values are null).
    QJsonObject to_json(const QString& workbook) const;
};

}  // namespace tabulon
