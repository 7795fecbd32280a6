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
    // True when the run succeeded and neither the rule check nor the validator found what the
    // official rules reject. Only a valid invoice takes its final name, is archived and sent;
    // an invalid one is written into the output folder's "Zu prüfen" for the user to look at.
    bool valid = false;
    std::optional<QString> pdf_path;
    std::optional<QString> xml_path;
    // What makes the invoice invalid, each naming the cell or dialog field to fix.
    QStringList errors;
    // Hints for the user: the reader's warnings and the rule check's hints, then what the
    // validator could not do, a PDF without its XML, the notes of saving.
    QStringList warnings;
    // Why no e-mail went out although one was asked for (no server, no recipient, refused, an
    // invalid invoice); none when it was sent or not asked for.
    std::optional<QString> email_problem;
    // Why the run failed: a fixed first line, a line break and the failing stage's description.
    std::optional<QString> error;

    // The error text to show; "Unbekannter Fehler" when a failed run carries none.
    QString error_text() const;

    // The title of the box that reports a finished run: "Erfolg" only for a valid invoice that
    // went out as asked; "eRechnung erstellt – nicht gültig"; "eRechnung erstellt – E-Mail nicht
    // versendet".
    QString report_title() const;

    // Whether that box is a plain success message (else it is a warning).
    bool is_plain_success() const;

    // The text of that box: for a valid invoice "eRechnung erfolgreich erstellt!", the paths,
    // why no e-mail went out, the notes; for an invalid one where it lies, the errors first, then
    // the hints.
    QString report_text() const;

    // The record as one JSON object with the keys workbook, success, valid, pdf_path, xml_path,
    // errors, warnings, email_problem and error (absent values are null).
    QJsonObject to_json(const QString& workbook) const;
};

}  // namespace tabulon
