#include "pipeline/pipeline_result.h"

#include <QJsonArray>
#include <QJsonValue>

namespace tabulon {

namespace {

QJsonValue json_or_null(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QString PipelineResult::error_text() const
{
    return error && !error->isEmpty() ? *error : QStringLiteral("Unbekannter Fehler");
}

QString PipelineResult::success_text() const
{
    QStringList lines{QStringLiteral("eRechnung erfolgreich erstellt!")};
    if (pdf_path)
        lines << QStringLiteral("\nPDF:  ") + *pdf_path;
    if (xml_path)
        lines << QStringLiteral("XML:  ") + *xml_path;
    if (!warnings.isEmpty()) {
        lines << QStringLiteral("\nHinweise:");
        for (const QString& warning : warnings)
            lines << QStringLiteral("  • ") + warning;
    }
    return lines.join(u'\n');
}

QJsonObject PipelineResult::to_json(const QString& workbook) const
{
    return QJsonObject{
        {QStringLiteral("workbook"), workbook},
        {QStringLiteral("success"), success},
        {QStringLiteral("pdf_path"), json_or_null(pdf_path)},
        {QStringLiteral("xml_path"), json_or_null(xml_path)},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(warnings)},
        {QStringLiteral("error"), success ? QJsonValue(QJsonValue::Null) : QJsonValue(error_text())},
    };
}

}  // namespace tabulon
