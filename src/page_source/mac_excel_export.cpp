/*
 * Drives Excel on macOS through osascript to print a workbook as PDF. export_pdf first checks for
 * Excel and clears stale export files. It then opens the workbook in the background when needed,
 * runs the export script into a uniquely named file, and waits until that file stops growing
 * before reading and checking it. Whether the workbook was opened here decides whether it is
 * closed again, on success and on every failure. All waiting goes through the injected Clock.
 */
#include "page_source/mac_excel_export.h"

#include "platform/logging.h"
#include "page_source/excel_export_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <utility>

namespace tabulon {
namespace {

constexpr char AUTOMATION_HINT[] =
    " – Bitte in Systemeinstellungen › Datenschutz & Sicherheit › Automation erlauben, dass Tabulon "
    "Microsoft Excel steuert.";

// canonicalFilePath resolves symlinks but is empty for a missing file; the absolute path is the
// fallback then.
QString resolved_path(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

QString MAC_EXPORT_DIR()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("Library/Application Support/Nordhalm/Tabulon/PDF-Export"));
}

MacExcelExport::MacExcelExport(ProcessRunner& runner, Clock& clock, QString export_dir, QString excel_app)
    : runner_(runner), clock_(clock), export_dir_(std::move(export_dir)), excel_app_(std::move(excel_app))
{
}

ProcessResult MacExcelExport::_osa(const char* script, const QStringList& arguments,
                                   std::chrono::milliseconds timeout)
{
    // The script is passed inline after -e; the remaining arguments reach its run handler as argv,
    // item 1 onward.
    return runner_.run(QStringLiteral("osascript"),
                       QStringList{QStringLiteral("-e"), QString::fromUtf8(script)} + arguments, timeout);
}

QString MacExcelExport::_osa_error(const ProcessResult& result)
{
    QString text = result.standard_error.trimmed();
    if (text.isEmpty()) {
        text = result.standard_output.trimmed();
    }
    if (text.contains(QStringLiteral("-1743"))) {
        text += QString::fromUtf8(AUTOMATION_HINT);
    }
    return text;
}

QByteArray MacExcelExport::export_pdf(const QString& workbook_path, const std::optional<QString>& sheet_name)
{
    if (!QFileInfo::exists(excel_app_)) {
        throw ExcelExportError("Microsoft Excel ist nicht installiert");
    }
    if (!QDir().mkpath(export_dir_)) {
        throw ExcelExportError(
            QStringLiteral("Exportordner %1 konnte nicht angelegt werden").arg(export_dir_).toStdString());
    }
    _remove_leftovers();

    // The ~$ prefix is what _remove_leftovers matches on. A fresh UUID (Id128: 32 hex digits, no
    // braces or dashes) keeps concurrent exports apart.
    const QString pdf_path = QDir(export_dir_).filePath(
        QStringLiteral("~$%1.pdf").arg(QUuid::createUuid().toString(QUuid::Id128)));
    const QString absolute_path = resolved_path(workbook_path);
    const QString file_name = QFileInfo(absolute_path).fileName();

    // Stays false when _ensure_open throws, since that method closes its own workbook on failure.
    bool opened_here = false;
    try {
        opened_here = _ensure_open(absolute_path, file_name);

        const ProcessResult exported =
            _osa(MAC_EXPORT_SCRIPT, {pdf_path, sheet_name.value_or(QString()), file_name}, EXPORT_TIMEOUT);
        if (exported.exit_code != 0) {
            throw ExcelExportError(QStringLiteral("Excel-Export fehlgeschlagen: %1").arg(_osa_error(exported)).toStdString());
        }
        // Returns after the wait whether or not the file appeared; the exists check below decides.
        _wait_for_complete_file(pdf_path);

        QFile file(pdf_path);
        if (!file.exists()) {
            throw ExcelExportError(
                "Excel hat keine PDF-Datei geschrieben – wurde die Abfrage „Dateizugriff erteilen“ abgebrochen? "
                "Beim nächsten Mal „Auswählen …“ klicken und den Ordner „PDF-Export“ bestätigen.");
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw ExcelExportError(
                QStringLiteral("Excel-PDF nicht lesbar: %1").arg(file.errorString()).toStdString());
        }
        const QByteArray pdf = file.readAll();
        file.close();
        if (!pdf.startsWith("%PDF")) {
            throw ExcelExportError("Excel hat kein gültiges PDF erzeugt");
        }
        if (sheet_name && !sheet_name->isEmpty()) {
            qCInfo(lc_zugferd).noquote() << QStringLiteral("PDF-Export auf Tabellenblatt '%1' beschränkt.").arg(*sheet_name);
        }
        // The bytes are already in memory, so a failing close, which is only logged, cannot cost
        // the result.
        if (opened_here) {
            _close_workbook(file_name);
        }
        QFile::remove(pdf_path);
        return pdf;
    } catch (...) {
        if (opened_here) {
            _close_workbook(file_name);
        }
        QFile::remove(pdf_path);
        throw;
    }
}

void MacExcelExport::_remove_leftovers() const
{
    // Only files older than an hour are removed, so the PDF of an export still running elsewhere
    // survives.
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-LEFTOVER_AGE.count());
    const QFileInfoList leftovers =
        QDir(export_dir_).entryInfoList({QStringLiteral("~$*.pdf")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& leftover : leftovers) {
        if (leftover.lastModified() < limit) {
            QFile::remove(leftover.absoluteFilePath());
        }
    }
}

bool MacExcelExport::_ensure_open(const QString& absolute_path, const QString& file_name)
{
    const ProcessResult probe = _osa(MAC_IS_OPEN_SCRIPT, {file_name});
    if (probe.exit_code != 0) {
        throw ExcelExportError(QStringLiteral("Excel nicht erreichbar: %1").arg(_osa_error(probe)).toStdString());
    }
    if (probe.standard_output.trimmed() == QStringLiteral("ja")) {
        return false;
    }

    // The return of open -g does not mean the workbook is loaded, hence the polling below.
    const ProcessResult opened = runner_.run(
        QStringLiteral("open"), {QStringLiteral("-g"), QStringLiteral("-a"), QStringLiteral("Microsoft Excel"), absolute_path},
        OPEN_TIMEOUT);
    if (opened.exit_code != 0) {
        throw ExcelExportError(
            QStringLiteral("Excel konnte die Arbeitsmappe nicht öffnen: %1").arg(_osa_error(opened)).toStdString());
    }
    // From here on the workbook is ours to close, also when the wait below fails.
    const auto start = clock_.now();
    try {
        // A failing probe just reads as not yet open. With a clock that only sleep advances, this
        // makes 121 probes, at 0 s, 0.5 s, … 60 s, and the last one throws.
        while (_osa(MAC_IS_OPEN_SCRIPT, {file_name}).standard_output.trimmed() != QStringLiteral("ja")) {
            if (clock_.now() - start >= OPEN_WAIT) {
                throw ExcelExportError("Excel hat die Arbeitsmappe nicht innerhalb von 60 s geöffnet");
            }
            clock_.sleep_for(OPEN_POLL);
        }
    } catch (...) {
        _close_workbook(file_name);
        throw;
    }
    return true;
}

void MacExcelExport::_wait_for_complete_file(const QString& path)
{
    const auto start = clock_.now();
    // A file counts as complete once its non-zero size repeats on two further looks. For example,
    // sizes 0, 4096, 8192, 8192, 8192 return at the fifth look.
    qint64 previous_size = -1;
    int confirmations = 0;
    // On time-out the method simply returns, leaving the caller's checks to judge the file.
    while (clock_.now() - start < FILE_WAIT) {
        const QFileInfo info(path);
        if (info.exists()) {
            const qint64 size = info.size();
            if (size > 0 && size == previous_size) {
                if (++confirmations == 2) {
                    return;
                }
            } else {
                confirmations = 0;
            }
            previous_size = size;
        }
        clock_.sleep_for(FILE_POLL);
    }
}

void MacExcelExport::_close_workbook(const QString& file_name)
{
    // Runs inside catch handlers, where a new exception would replace the one being rethrown.
    // Errors derived from std::exception therefore only reach the debug log.
    try {
        const ProcessResult closed = _osa(MAC_CLOSE_SCRIPT, {file_name});
        if (closed.exit_code != 0) {
            qCDebug(lc_zugferd).noquote()
                << QStringLiteral("Arbeitsmappe konnte nicht geschlossen werden: %1").arg(_osa_error(closed));
        }
    } catch (const std::exception& error) {
        qCDebug(lc_zugferd).noquote()
            << QStringLiteral("Arbeitsmappe konnte nicht geschlossen werden: %1").arg(QString::fromUtf8(error.what()));
    }
}

}  // namespace tabulon
