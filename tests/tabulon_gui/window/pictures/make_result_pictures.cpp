// Makes the pictures of a conversion that the help page shows:
//
//   make_result_pictures resources/docs
//
// It converts a two-rate workbook twice through the pipeline: for a company whose seller has no
// contact (the box "eRechnung erstellt – nicht gültig" as the window shows it, saved as
// ergebnis_nicht_gueltig.png) and for a complete one (the first page of the PDF, rendered by
// pdftoppm, saved as seite_zwei_steuersaetze.png). That ZUGFeRD PDF is then opened as a received
// invoice, and its window saved as empfangene_rechnung.png. Runs headless (offscreen); writes
// nothing but the pictures, the rest lives in a temporary folder.
#include "company_files.h"
#include "two_rate_workbook.h"

#include "einvoice_reader/received_document.h"
#include "pipeline/tabulon_pipeline.h"
#include "tabulon_gui/app_style.h"
#include "tabulon_gui/long_message_box.h"
#include "tabulon_gui/qt_desktop.h"
#include "tabulon_gui/qt_message_boxes.h"
#include "tabulon_gui/received_invoice_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

bool write_file(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

tabulon::PipelineResult convert(const tabulon::test::CompanyFiles& company, const QString& workbook)
{
    return tabulon::TabulonPipeline(company.config_path(), company.mapping_path()).process(workbook);
}

int fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("Aufruf: make_result_pictures ORDNER\n", stderr);
        return 2;
    }
    const QDir target(QString::fromLocal8Bit(argv[1]));

    tabulon::test::CompanyFiles company;
    company.write_mapping(tabulon::test::garden_mapping());
    const QString workbook =
        tabulon::test::write_garden_workbook(company.path(QStringLiteral("Rechnung GL-2025-031.xlsx")));

    // A seller entered without the contact that the XRechnung demands.
    QString seller = tabulon::test::complete_seller();
    seller.remove(QRegularExpression(QStringLiteral("  contact_[a-z]+: [^\\n]*\\n")));
    if (!write_file(company.config_path(),
                    seller + QStringLiteral("output:\n  directory: '%1'\n  archive_directory: '%2'\n"
                                            "  formats: [zugferd, xrechnung_xml]\n")
                                 .arg(company.output_dir(), company.archive_dir()))) {
        return fail("config.yaml nicht geschrieben");
    }
    const tabulon::PipelineResult invalid = convert(company, workbook);
    if (!invalid.success || invalid.valid) {
        return fail("Die Rechnung ohne Ansprechpartner hätte nicht gültig sein sollen.");
    }
    // The box as the window shows it: a long list scrolls inside its own box.
    std::unique_ptr<QDialog> box;
    if (tabulon::LongMessageBox::is_long(invalid.report_text())) {
        box = std::make_unique<tabulon::LongMessageBox>(QMessageBox::Warning, invalid.report_title(), invalid.report_text());
    } else {
        box = std::make_unique<QMessageBox>(QMessageBox::Warning, invalid.report_title(), invalid.report_text());
    }
    box->show();
    QTest::qWait(200);
    if (!box->grab().save(target.filePath(QStringLiteral("ergebnis_nicht_gueltig.png")))) {
        return fail("Bild des Ergebnisses nicht geschrieben");
    }

    company.write_config(QStringLiteral("RE_{invoice_number}"));
    const tabulon::PipelineResult valid = convert(company, workbook);
    if (!valid.valid || !valid.pdf_path) {
        return fail("Die vollständige Rechnung hätte gültig sein sollen.");
    }
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-f"),
                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                  *valid.pdf_path, target.filePath(QStringLiteral("seite_zwei_steuersaetze"))});
    if (!render.waitForFinished(60000) || render.exitCode() != 0) {
        return fail("pdftoppm (poppler-utils) konnte die Seite nicht zeichnen");
    }

    tabulon::QtMessageBoxes boxes;
    tabulon::QtDesktop desktop;
    tabulon::ReceivedInvoiceWindow received(tabulon::ReceivedDocument::open(*valid.pdf_path),
                                            company.path(QStringLiteral("Eingang")), boxes, desktop);
    tabulon::apply_app_style(received);
    received.show();
    QTest::qWait(200);
    if (!received.grab().save(target.filePath(QStringLiteral("empfangene_rechnung.png")))) {
        return fail("Bild der empfangenen Rechnung nicht geschrieben");
    }
    return 0;
}
