/*
 * Turns a finished run's result into what the user and scripts see: a dialog title, a choice
 * between plain success and warning, the dialog text, and a JSON record. report_title and
 * is_plain_success both depend only on valid and email_problem, so "Erfolg" appears exactly when
 * is_plain_success is true.
 */
#include "pipeline/pipeline_result.h"

#include <QJsonArray>
#include <QJsonValue>

namespace tabulon {

namespace {

QJsonValue json_or_null(const std::optional<QString>& text)
{
    // An absent value becomes JSON null; a present one becomes a string, even when it is empty.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QString PipelineResult::error_text() const
{
    // An empty error string is treated like a missing one.
    return error && !error->isEmpty() ? *error : QStringLiteral("Unbekannter Fehler");
}

QString PipelineResult::report_title() const
{
    // Invalidity wins: an invalid invoice with an e-mail problem as well still gets the "nicht
    // gültig" title.
    if (!valid)
        return QStringLiteral("eRechnung erstellt – nicht gültig");
    if (email_problem)
        return QStringLiteral("eRechnung erstellt – E-Mail nicht versendet");
    return QStringLiteral("Erfolg");
}

bool PipelineResult::is_plain_success() const
{
    return valid && !email_problem;
}

QString PipelineResult::report_text() const
{
    QStringList lines;
    if (valid) {
        lines << QStringLiteral("eRechnung erfolgreich erstellt!");
    } else {
        lines << QStringLiteral("Die eRechnung ist nicht gültig: die offiziellen Prüfregeln würden sie ablehnen. "
                                "Sie wurde nur zur Prüfung gespeichert – nicht archiviert und nicht versendet.");
    }
    // The leading line break produces a blank line between the opening sentence and the paths once
    // the lines are joined.
    if (pdf_path)
        lines << QStringLiteral("\nPDF:  ") + *pdf_path;
    if (xml_path)
        lines << QStringLiteral("XML:  ") + *xml_path;
    if (email_problem)
        lines << QStringLiteral("\nKeine E-Mail versendet: ") + *email_problem;
    // An empty list adds nothing, not even its heading; errors are listed before hints.
    const auto list = [&lines](const QString& heading, const QStringList& items) {
        if (items.isEmpty())
            return;
        lines << QStringLiteral("\n") + heading;
        for (const QString& item : items)
            lines << QStringLiteral("  • ") + item;
    };
    list(QStringLiteral("Fehler (bitte beheben und die Rechnung neu erstellen):"), errors);
    list(QStringLiteral("Hinweise:"), warnings);
    return lines.join(u'\n');
}

QJsonObject PipelineResult::to_json(const QString& workbook) const
{
    // "error" is null for a successful run even when error is set; for a failed run error_text is
    // used, so it is never null there.
    return QJsonObject{
        {QStringLiteral("workbook"), workbook},
        {QStringLiteral("success"), success},
        {QStringLiteral("valid"), valid},
        {QStringLiteral("pdf_path"), json_or_null(pdf_path)},
        {QStringLiteral("xml_path"), json_or_null(xml_path)},
        {QStringLiteral("errors"), QJsonArray::fromStringList(errors)},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(warnings)},
        {QStringLiteral("email_problem"), json_or_null(email_problem)},
        {QStringLiteral("error"), success ? QJsonValue(QJsonValue::Null) : QJsonValue(error_text())},
    };
}

}  // namespace tabulon
