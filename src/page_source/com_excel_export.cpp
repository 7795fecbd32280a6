#include "page_source/com_excel_export.h"

#include "platform/logging.h"
#include "page_source/excel_export_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tabulon {
namespace {

// Paths as Excel's FullName writes them, for a comparison without regard to case.
QString comparable_path(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path)).toLower();
}

QString resolved_path(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Runs the clean-up steps in reverse order of the set-up, whatever happened in between.
class ExportSession
{
public:
    ExportSession() = default;
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    ~ExportSession()
    {
        if (workbook && opened_workbook) {
            try {
                workbook->close_without_saving();
            } catch (const std::exception&) {
                // Excel may already have lost the workbook; nothing is left to undo.
            }
        }
        workbook.reset();
        if (application && started_application) {
            try {
                application->quit();
            } catch (const std::exception&) {
                // An instance that cannot be quit has ended on its own or is out of reach.
            }
        }
        application.reset();
        if (!temporary_path.isEmpty()) {
            QFile::remove(temporary_path);
        }
    }

    QString temporary_path;
    std::unique_ptr<ExcelApplication> application;
    bool started_application = false;
    std::shared_ptr<ExcelWorkbook> workbook;
    bool opened_workbook = false;
};

}  // namespace

ComExcelExport::ComExcelExport(ExcelAutomation& automation) : automation_(automation) {}

QByteArray ComExcelExport::export_pdf(const QString& workbook_path, const std::optional<QString>& sheet_name)
{
    ExportSession session;
    {
        QTemporaryFile temporary(QDir::temp().filePath(QStringLiteral("tabulon-XXXXXX.pdf")));
        temporary.setAutoRemove(false);
        if (!temporary.open()) {
            throw ExcelExportError(
                QStringLiteral("Temporäre PDF-Datei nicht anlegbar: %1").arg(temporary.errorString()).toStdString());
        }
        session.temporary_path = QFileInfo(temporary.fileName()).absoluteFilePath();
    }

    session.application = automation_.attach();
    if (!session.application) {
        session.application = automation_.start();
        session.started_application = true;
        session.application->set_visible(false);
    }
    session.application->set_display_alerts(false);

    const QString absolute_path = resolved_path(workbook_path);
    const QString wanted = comparable_path(absolute_path);
    for (const std::shared_ptr<ExcelWorkbook>& candidate : session.application->workbooks()) {
        try {
            if (comparable_path(candidate->full_name()) == wanted) {
                session.workbook = candidate;
                break;
            }
        } catch (const std::exception&) {
            // A workbook whose name cannot be read (e.g. still loading) is not ours to use.
        }
    }
    if (!session.workbook) {
        session.workbook = session.application->open_workbook(QDir::toNativeSeparators(absolute_path));
        session.opened_workbook = true;
    }

    // An empty name is no name: the whole workbook, without a warning about a sheet called ''.
    std::optional<QString> target_sheet = sheet_name && !sheet_name->isEmpty() ? sheet_name : std::nullopt;
    if (target_sheet) {
        if (session.workbook->has_worksheet(*target_sheet)) {
            qCInfo(lc_zugferd).noquote()
                << QStringLiteral("PDF-Export auf Tabellenblatt '%1' beschränkt.").arg(*target_sheet);
        } else {
            // Printing every sheet instead could put a calculation sheet with purchase prices
            // into the customer's PDF; the own layout is drawn instead.
            throw ExcelExportError(QStringLiteral("Tabellenblatt '%1' nicht gefunden – kein Excel-Export, "
                                                  "damit keine anderen Blätter in die Rechnung geraten.")
                                       .arg(*target_sheet)
                                       .toStdString());
        }
    }
    session.workbook->export_as_pdf(QDir::toNativeSeparators(session.temporary_path), target_sheet);

    QFile exported(session.temporary_path);
    if (!exported.open(QIODevice::ReadOnly)) {
        throw ExcelExportError(
            QStringLiteral("Excel-PDF nicht lesbar: %1").arg(exported.errorString()).toStdString());
    }
    return exported.readAll();
}

}  // namespace tabulon
