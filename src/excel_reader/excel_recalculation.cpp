#include "excel_reader/excel_recalculation.h"

#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tabulon {

namespace {

// The workbook's absolute path with symbolic links resolved, as Excel's FullName would show it.
QString resolved_path(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool same_file(const QString& excel_full_name, const QString& resolved)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(excel_full_name)).compare(resolved, Qt::CaseInsensitive) == 0;
}

// An empty file in the temporary folder for Excel to overwrite.
QString make_target_file()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tabulon_neuberechnet_XXXXXX.xlsx"));
    file.setAutoRemove(false);
    if (!file.open()) {
        throw ExcelAutomationError(
            QStringLiteral("Temporäre Datei nicht anlegbar: %1").arg(file.errorString()).toStdString());
    }
    file.close();
    return file.fileName();
}

// What the recalculation set up and must undo, whatever happens.
struct Session {
    std::unique_ptr<ExcelApplication> application;
    bool started_here = false;
    std::shared_ptr<ExcelWorkbook> workbook;
    bool opened_here = false;
};

void clean_up(Session& session)
{
    // Errors here must not hide the copy or the original failure; Excel may already be gone.
    if (session.opened_here && session.workbook) {
        try {
            session.workbook->close_without_saving();
        } catch (const std::exception&) {
        }
    }
    if (session.started_here && session.application) {
        try {
            session.application->quit();
        } catch (const std::exception&) {
        }
    }
}

void recalculate_into(const QString& workbook_path, ExcelAutomation& excel, Session& session, const QString& target)
{
    session.application = excel.attach();
    if (!session.application) {
        session.application = excel.start();
        if (!session.application) {
            throw ExcelAutomationError("Excel ließ sich nicht starten");
        }
        session.started_here = true;
        session.application->set_visible(false);
    }
    // A dialog in an invisible instance would block the run for good.
    session.application->set_display_alerts(false);

    const QString resolved = resolved_path(workbook_path);
    for (const std::shared_ptr<ExcelWorkbook>& open : session.application->workbooks()) {
        try {
            if (open && same_file(open->full_name(), resolved)) {
                session.workbook = open;
                break;
            }
        } catch (const ExcelAutomationError&) {
            // A workbook whose path Excel cannot tell is not the one we look for.
        }
    }
    if (!session.workbook) {
        session.workbook = session.application->open_workbook(resolved);
        if (!session.workbook) {
            throw ExcelAutomationError("Excel konnte die Arbeitsmappe nicht öffnen");
        }
        session.opened_here = true;
    }
    session.application->calculate_full();
    session.workbook->save_copy_as(target);
}

}  // namespace

ExcelAutomationFactory default_excel_automation_factory()
{
#ifdef Q_OS_WIN
    return []() -> std::unique_ptr<ExcelAutomation> {
        std::unique_ptr<ExcelAutomation> excel = make_excel_automation();
        if (!excel) {
            // COM itself is always there on Windows; what is missing is Excel, and the user should
            // learn why the stored values were read.
            throw ExcelAutomationError("Excel ist auf diesem Rechner nicht installiert");
        }
        return excel;
    };
#else
    return {};
#endif
}

std::optional<QString> _precalculate_excel(const QString& workbook_path, const ExcelAutomationFactory& automation)
{
    if (!automation) {
        return std::nullopt;
    }
    std::unique_ptr<ExcelAutomation> excel;
    QString target;
    Session session;
    try {
        excel = automation();
        if (!excel) {
            qCDebug(lc_excel_reader).noquote()
                << QStringLiteral("Excel-Automation nicht verfügbar – Formel-Vorberechnung übersprungen");
            return std::nullopt;
        }
        target = make_target_file();
        recalculate_into(workbook_path, *excel, session, target);
        qCInfo(lc_excel_reader).noquote() << QStringLiteral("Formeln mit Excel neu berechnet: %1").arg(target);
        clean_up(session);
        return target;
    } catch (const std::exception& error) {
        qCWarning(lc_excel_reader).noquote()
            << QStringLiteral("Formel-Vorberechnung fehlgeschlagen (lese gecachte Werte): %1")
                   .arg(QString::fromUtf8(error.what()));
        if (!target.isEmpty()) {
            QFile::remove(target);
        }
        clean_up(session);
        return std::nullopt;
    }
}

}  // namespace tabulon
