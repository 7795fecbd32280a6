/*
 * Runs the invoice pipeline from workbook to saved files, mail and notes. Each test writes a
 * company's config.yaml and mapping into a throwaway company folder, builds a workbook, constructs
 * a TabulonPipeline from the two paths and calls process. It then checks the PipelineResult, the
 * progress percentages, the captured log and the files left in the output, review and archive
 * folders. Construction reads and checks the settings, so bad settings surface there as thrown
 * errors, while process reports its problems in the result. Some tests also start a loopback SMTP
 * peer, a script standing in for the Java launcher, or two threads.
 */
#include "company_files.h"
#include "invoice_content.h"
#include "log_capture.h"
#include "pdf_probe.h"
#include "smtp_peer.h"
#include "xlsx_builder.h"

#include "excel_reader/excel_reader.h"
#include "page_source/libreoffice_export.h"
#include "pipeline/tabulon_pipeline.h"
#include "platform/config_error.h"
#include "rule_check/rule_check.h"
#include "validator/kosit_validator.h"
#include "validator/structural_validator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

// The qpdf headers read this macro when they are included, so it has to be defined before the
// first of them.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <gtest/gtest.h>

#include <thread>

using namespace tabulon;
using tabulon::test::CompanyFiles;
using tabulon::test::LogCapture;
using tabulon::test::SmtpPeer;

namespace {

// Records every progress callback in call order, so tests can compare the whole percentage
// sequence exactly. The lists are never cleared, so one Progress reused over several runs
// accumulates the calls of all of them.
struct Progress {
    QList<int> percents;
    QStringList steps;
    // The lambda captures this, so the Progress must outlive every process call that was handed
    // the callback.
    ProgressCallback callback()
    {
        return [this](const QString& step, int percent) {
            steps << step;
            percents << percent;
        };
    }
};

// Only plain files, sorted by name, so expected lists put .pdf before .xml and a subfolder such as
// the review folder is not counted.
QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// An unreadable or missing file gives an empty array, so content checks fail as expectations
// instead of crashing the test.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// For every page, whether the letterhead's form lies behind it.
std::vector<bool> pages_with_letterhead(const QByteArray& pdf)
{
    // The name passed to processMemoryFile only labels the in-memory document; nothing is read
    // from disk.
    QPDF document;
    document.processMemoryFile("rechnung.pdf", pdf.constData(), static_cast<size_t>(pdf.size()));
    std::vector<bool> pages;
    // One entry per page in document order, true where the page's own resources name an XObject
    // /Briefpapier; the letterhead test expects exactly one page.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(document).getAllPages())
        pages.push_back(page.getObjectHandle().getKey("/Resources").getKey("/XObject").hasKey("/Briefpapier"));
    return pages;
}

// Writes the standard invoice workbook into the company folder with the given buyer e-mail; an
// empty QString gives a buyer without an address, which the save and mail tests use.
QString workbook_in(const CompanyFiles& company, const QString& buyer_email = QStringLiteral("einkauf@kunde.example"))
{
    const QString path = company.path(QStringLiteral("rechnung.xlsx"));
    test::write_invoice_workbook(path, buyer_email);
    return path;
}

}  // namespace

// The two format switches decide which stages report and which files appear; the UBL XML is
// built and validated on every run.
TEST(TabulonPipeline, FormatsChooseStagesFilesAndPercentages)
{
    // percents is the exact sequence of progress values one run reports; pdf and xml say which
    // files the formats should produce.
    struct Case {
        const char* formats;
        QList<int> percents;
        bool pdf;
        bool xml;
    };
    // The 65 step appears only when zugferd is listed, so it belongs to the PDF stage; 10, 30, 50,
    // 80 and 100 appear for every format list, even an empty one.
    const Case cases[] = {
        {"[zugferd]", {10, 30, 50, 65, 80, 100}, true, false},
        {"[xrechnung_xml]", {10, 30, 50, 80, 100}, false, true},
        {"[zugferd, xrechnung_xml]", {10, 30, 50, 65, 80, 100}, true, true},
        {"[]", {10, 30, 50, 80, 100}, false, false},
    };
    // Each case gets a fresh company folder, so files from earlier cases cannot show up in this
    // case's listings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formats);
        CompanyFiles company;
        // The invoice number RE-2025-0007 and the invoice date as eight digits fill the pattern,
        // giving the RE_RE-2025-0007_… names expected below.
        company.write_config(QStringLiteral("RE_{invoice_number}_{date}"), QString::fromLatin1(c.formats));
        company.write_mapping(test::fixed_cell_mapping());
        const QString workbook = workbook_in(company);

        // The log capture is created before the pipeline, so it sees both construction and the
        // run.
        LogCapture log;
        Progress progress;
        TabulonPipeline pipeline(company.config_path(), company.mapping_path());
        const PipelineResult result = pipeline.process(workbook, progress.callback());

        ASSERT_TRUE(result.success) << result.error_text().toStdString();
        EXPECT_FALSE(result.error);
        EXPECT_EQ(progress.percents, c.percents);
        EXPECT_EQ(progress.steps.first(), QStringLiteral("Excel-Datei lesen …"));
        EXPECT_EQ(progress.steps.last(), QStringLiteral("Fertig!"));
        // Log lines carry the level and the percentage right-aligned in three places, hence the
        // space in "[ 10%]".
        EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO: [ 10%] Excel-Datei lesen …")));
        EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO: [100%] Fertig!")));
        EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO: [ 50%] Validierung …")));

        QStringList expected;
        if (c.pdf)
            expected << QStringLiteral("RE_RE-2025-0007_20250314.pdf");
        if (c.xml)
            expected << QStringLiteral("RE_RE-2025-0007_20250314.xml");
        // Output and archive folders receive the same files; with "[]" both stay empty although
        // the XML is still built and validated.
        EXPECT_EQ(files_in(company.output_dir()), expected);
        EXPECT_EQ(files_in(company.archive_dir()), expected);
        EXPECT_EQ(result.pdf_path.has_value(), c.pdf);
        EXPECT_EQ(result.xml_path.has_value(), c.xml);
        if (c.pdf) {
            // The reported PDF path is the copy in the output folder, not the archived one.
            EXPECT_EQ(QFileInfo(*result.pdf_path).dir().absolutePath(), QDir(company.output_dir()).absolutePath());
            EXPECT_TRUE(read_all(*result.pdf_path).startsWith("%PDF-"));
        }
        if (c.xml) {
            EXPECT_TRUE(read_all(*result.xml_path).contains("<cbc:ID>RE-2025-0007</cbc:ID>"));
        }
    }
}

// A format that does not exist is refused before anything is read, instead of being dropped.
TEST(TabulonPipeline, UnknownFormatIsRefused)
{
    CompanyFiles company;
    company.write_config(QStringLiteral("RE_{invoice_number}_{date}"), QStringLiteral("[zugferd, xrechnung_xml, csv]"));
    company.write_mapping(test::fixed_cell_mapping());
    // Construction itself must throw; reaching the next line means the unknown format was
    // accepted.
    try {
        TabulonPipeline pipeline(company.config_path(), company.mapping_path());
        ADD_FAILURE() << "csv was accepted";
    } catch (const ConfigError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("In config.yaml ist output.formats „csv“ kein bekanntes Format – erlaubt sind zugferd "
                                 "und xrechnung_xml."));
    }
}

// A file that is not a zip and a path that does not exist both stop the run at the 10% read step
// with the reader's German message and leave no files behind.
TEST(TabulonPipeline, UnreadableWorkbookFailsWithFirstLineAndWritesNothing)
{
    CompanyFiles company;
    company.write_config();
    company.write_mapping(test::fixed_cell_mapping());
    const QString not_a_workbook = company.path(QStringLiteral("kaputt.xlsx"));
    QFile file(not_a_workbook);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text bytes, so the file has the .xlsx name but is no zip archive.
    file.write("kein Zip");
    file.close();

    LogCapture log;
    Progress progress;
    TabulonPipeline pipeline(company.config_path(), company.mapping_path());
    // One pipeline serves both workbooks, showing that a failed run leaves it usable for the next.
    for (const QString& workbook : {not_a_workbook, company.path(QStringLiteral("fehlt.xlsx"))}) {
        const PipelineResult result = pipeline.process(workbook, progress.callback());
        EXPECT_FALSE(result.success);
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.error->startsWith(QStringLiteral("Excel konnte nicht gelesen werden:\n")));
        // The message must carry the reader's reason after its first line, not just the heading.
        EXPECT_GT(result.error->size(), QStringLiteral("Excel konnte nicht gelesen werden:\n").size());
        EXPECT_FALSE(result.pdf_path);
        EXPECT_FALSE(result.xml_path);
    }
    // Progress is shared by both runs: one 10 each and nothing more means each run stopped before
    // the 30 step.
    EXPECT_EQ(progress.percents, (QList<int>{10, 10}));
    EXPECT_TRUE(files_in(company.output_dir()).isEmpty());
    EXPECT_TRUE(files_in(company.archive_dir()).isEmpty());
    // Passes if any error record starts with the reader's log prefix.
    bool logged = false;
    for (const LogRecord& record : log.records)
        logged = logged || (record.level == LogLevel::Error && record.message.startsWith(QStringLiteral("Excel-Lesefehler")));
    EXPECT_TRUE(logged);
}

// A save that fails ends the run with its own first line; the reader's warnings stay, and no
// half-written file is left behind.
TEST(TabulonPipeline, SaveFailureKeepsWarningsAndLeavesNoFile)
{
    CompanyFiles company;
    // With the pattern "{invoice_number}" alone the PDF is named RE-2025-0007.pdf, the name the
    // error below quotes.
    company.write_config(QStringLiteral("{invoice_number}"));
    company.write_mapping(test::fixed_cell_mapping());
    // No buyer e-mail, so the workbook yields reader warnings whose order the result must keep.
    const QString workbook = workbook_in(company, QString());

    // Reads the invoice directly to know the reader's own warnings independently of the pipeline.
    ExcelMapping mapping = ExcelMapping::load(company.mapping_path());
    const Invoice invoice = ExcelReader(mapping, CompanyConfig::load(company.config_path()).seller).read(workbook);

    // Built before the folder is removed: construction creates the output folder, so the failure
    // is left for process to meet while saving.
    TabulonPipeline pipeline(company.config_path(), company.mapping_path());
    // The output folder goes away after the pipeline made it, and a file takes its name.
    ASSERT_TRUE(QDir(company.output_dir()).removeRecursively());
    // An empty file under the output folder's name makes every save into that folder fail.
    QFile blocker(company.output_dir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Snapshot of the company folder including hidden entries, compared after the run to prove no
    // temporary or partial file stayed.
    const QStringList before = QDir(company.path(".")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    const PipelineResult result = pipeline.process(workbook);
    EXPECT_FALSE(result.success);
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->startsWith(QStringLiteral("Fehler beim Speichern:\n„") + company.output_dir()
                                         + QStringLiteral("/RE-2025-0007.pdf“ konnte nicht gespeichert werden")))
        << result.error->toStdString();
    EXPECT_FALSE(result.pdf_path);
    // The result's warnings begin with the reader's warnings in the same order; later stages may
    // add more after them.
    EXPECT_EQ(result.warnings.mid(0, invoice.parse_warnings.size()), invoice.parse_warnings);
    EXPECT_EQ(QDir(company.path(".")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_TRUE(QDir(company.archive_dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Relative folders in config.yaml lie beside that file, wherever the program was started; a
// different invoice under a taken name is saved beside the first one, with a note, and the
// mail's attachments carry the name the files were saved under.
TEST(TabulonPipeline, RelativeFoldersLieBesideConfigAndTakenNamesAreNotReplaced)
{
    CompanyFiles company;
    company.write_mapping(test::fixed_cell_mapping());
    QFile config(company.config_path());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The folders are relative and the archive folder is two levels deep, so both must be resolved
    // against the config file's folder and created there.
    config.write((test::complete_seller()
                  + "output:\n  directory: rechnungen\n  archive_directory: ablage/archiv\n"
                    "  filename_pattern: RE_{invoice_number}\n  formats: [zugferd, xrechnung_xml]\n")
                     .toUtf8());
    config.close();

    QTemporaryDir elsewhere;
    const QString previous = QDir::currentPath();
    // The working directory is moved to an empty folder; a pipeline resolving relative paths
    // against it would write there and fail the last check.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const QString first_workbook = company.path(QStringLiteral("erste.xlsx"));
    const QString second_workbook = company.path(QStringLiteral("zweite.xlsx"));
    test::write_invoice_workbook(first_workbook, QStringLiteral("einkauf@kunde.example"));
    test::write_invoice_workbook(second_workbook, QStringLiteral("andere@kunde.example"));
    // The second workbook differs only in the buyer's e-mail, so its files differ in content from
    // the first under the same name.
    const PipelineResult first = TabulonPipeline(company.config_path(), company.mapping_path()).process(first_workbook);
    const PipelineResult second = TabulonPipeline(company.config_path(), company.mapping_path()).process(second_workbook);
    // The second workbook run again yields identical files, which must be recognised as already
    // saved rather than numbered _3.
    const PipelineResult again = TabulonPipeline(company.config_path(), company.mapping_path()).process(second_workbook);
    // Restored before any assertion, so a failed check cannot leave the rest of the suite in the
    // temporary directory.
    ASSERT_TRUE(QDir::setCurrent(previous));

    ASSERT_TRUE(first.success && second.success && again.success) << second.error_text().toStdString();
    const QString output = company.path(QStringLiteral("rechnungen"));
    EXPECT_EQ(first.pdf_path, output + QStringLiteral("/RE_RE-2025-0007.pdf"));
    EXPECT_EQ(second.pdf_path, output + QStringLiteral("/RE_RE-2025-0007_2.pdf"));
    EXPECT_EQ(second.xml_path, output + QStringLiteral("/RE_RE-2025-0007_2.xml"));
    EXPECT_TRUE(second.warnings.contains(QStringLiteral("Im Ausgabeordner gibt es schon eine andere Datei "
                                                        "„RE_RE-2025-0007.pdf“ – diese Rechnung wurde als "
                                                        "„RE_RE-2025-0007_2.pdf“ gespeichert.")))
        << second.warnings.join('\n').toStdString();
    EXPECT_EQ(again.pdf_path, second.pdf_path);
    EXPECT_TRUE(again.warnings.contains(QStringLiteral("„RE_RE-2025-0007_2.pdf“ ist bereits unverändert "
                                                       "gespeichert – nichts neu geschrieben.")));
    // Four files: the first pair and the _2 pair, each as PDF and XML; nothing for the third run.
    EXPECT_EQ(files_in(output).size(), 4);
    EXPECT_EQ(files_in(company.path(QStringLiteral("ablage/archiv"))).size(), 4);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// Workbook, output and archive folders with umlauts and ß: the workbook is opened by the same
// calls on every platform, so what passes here passes on Windows too.
TEST(TabulonPipeline, NonAsciiWorkbookPathAndFolders)
{
    CompanyFiles company;
    company.write_mapping(test::fixed_cell_mapping());
    QFile config(company.config_path());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write((test::complete_seller() + QStringLiteral("output:\n  directory: Ausgabe Jürgen ß\n  archive_directory: Ablage Öl/Archiv\n"
                                "  filename_pattern: Rechnung_{invoice_number}_Müller\n"
                                "  formats: [zugferd, xrechnung_xml]\n"))
                     .toUtf8());
    config.close();
    // The workbook lies in nested folders with spaces, umlauts and ß, so its path exercises the
    // reader's file opening as well.
    ASSERT_TRUE(QDir().mkpath(company.path(QStringLiteral("Jürgen Müßig/Rechnungen äöü"))));
    const QString workbook = company.path(QStringLiteral("Jürgen Müßig/Rechnungen äöü/Rechnung Ä 1.xlsx"));
    test::write_invoice_workbook(workbook);

    const PipelineResult result = TabulonPipeline(company.config_path(), company.mapping_path()).process(workbook);
    ASSERT_TRUE(result.success) << result.error_text().toStdString();
    EXPECT_EQ(result.pdf_path, company.path(QStringLiteral("Ausgabe Jürgen ß/Rechnung_RE-2025-0007_Müller.pdf")));
    EXPECT_TRUE(read_all(*result.pdf_path).startsWith("%PDF-"));
    // The archive gets both files under the pattern's non-ASCII name, sorted so the PDF comes
    // first.
    EXPECT_EQ(files_in(company.path(QStringLiteral("Ablage Öl/Archiv"))),
              (QStringList{QStringLiteral("Rechnung_RE-2025-0007_Müller.pdf"),
                           QStringLiteral("Rechnung_RE-2025-0007_Müller.xml")}));
}

// The user's notes come in a fixed order: what the reader found, then what the validator
// found. Neither a failed validation nor a validator that cannot run stops the run. The KoSIT
// validator (a Java program the user installs, not installed here) is played by a script in
// the place of the Java launcher.
TEST(TabulonPipeline, ValidatorProblemsFollowReaderWarningsAndNeverStopTheRun)
{
    CompanyFiles company;
    const QString java = company.path(QStringLiteral("java"));
    QFile script(java);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf 'bericht' > \"$6/rechnung-report.xml\"\n"
                 "printf '[ERROR] [BR-DE-15] Leitweg-ID fehlt\\nrechnung.xml is not valid\\n'\nexit 0\n");
    script.close();
    // Without the owner's execute bit the pipeline could not start the script as its Java
    // launcher.
    QFile::setPermissions(java, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Empty jar and scenario files only need to exist for the validator to be set up; the plain
    // file "datei" later blocks a report folder below it.
    for (const char* name : {"validator.jar", "scenarios.xml", "datei"}) {
        QFile file(company.path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Without an invoice date the reader has a warning of its own.
    company.write_mapping(test::fixed_cell_mapping().remove(QStringLiteral("  invoice_date: B2\n")));
    const QString workbook = workbook_in(company);

    struct Case {
        const char* name;
        QString report_directory;
        QStringList validator_errors;
        QString log_start;
    };
    // "not valid" passes no report folder; "validator fails" points it below a plain file, so
    // preparing the reports fails before validation.
    const Case cases[] = {
        {"not valid", QString(), {QStringLiteral("[BR-DE-15] Leitweg-ID fehlt")}, QStringLiteral("WARNING: Validierungsprobleme: ")},
        // Reports cannot be kept below a plain file: the validator itself fails.
        // That degradation reaches the user too.
        {"validator fails", company.path(QStringLiteral("datei/berichte")),
         {QStringLiteral("Die XRechnung konnte nicht validiert werden (Berichtsordner %1: konnte nicht angelegt "
                         "werden) – sie wurde trotzdem erstellt; Validator unter Einstellungen prüfen.")
              .arg(company.path(QStringLiteral("datei/berichte")))},
         QStringLiteral("WARNING: Validator nicht verfügbar (nicht kritisch): ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes part of the file name, so the two cases save under different names
        // in the same company folder.
        company.write_config(QStringLiteral("RE_{invoice_number}_%1").arg(QString::fromLatin1(c.name).replace(' ', '_')),
                             QStringLiteral("[zugferd, xrechnung_xml]"),
                             QStringLiteral("validator:\n  enabled: true\n  jar_path: '%1'\n  scenario_file: '%2'\n"
                                            "  java_path: '%3'\n  report_directory: '%4'\n")
                                 .arg(company.path(QStringLiteral("validator.jar")),
                                      company.path(QStringLiteral("scenarios.xml")), java, c.report_directory));
        // The invoice is read outside the pipeline to compute the expected rule verdict for
        // exactly this workbook and mapping.
        const Invoice invoice = ExcelReader(ExcelMapping::load(company.mapping_path()),
                                            CompanyConfig::load(company.config_path()).seller)
                                    .read(workbook);
        ASSERT_FALSE(invoice.parse_warnings.isEmpty());
        LogCapture log;
        TabulonPipeline pipeline(company.config_path(), company.mapping_path());
        const PipelineResult result = pipeline.process(workbook);
        ASSERT_TRUE(result.success) << result.error_text().toStdString();
        // The reader's and the rule check's notes (here the missing invoice date, an error) come
        // first; what the validator rejects is an error too, a validator that cannot run a hint.
        const RuleVerdict verdict = RuleCheck(FieldSources(ExcelMapping::load(company.mapping_path())))
                                        .verdict(invoice, InvoiceSyntax::Cii | InvoiceSyntax::Ubl);
        ASSERT_FALSE(verdict.errors.isEmpty());
        // A rejection by the validator adds its messages to the errors; a validator that cannot
        // run adds its message to the warnings instead.
        const bool rejected = QString::fromLatin1(c.name) == u"not valid";
        EXPECT_EQ(result.errors, verdict.errors + (rejected ? c.validator_errors : QStringList()));
        EXPECT_EQ(result.warnings, verdict.hints + (rejected ? QStringList() : c.validator_errors));
        // Invalid in both cases because the rule check already has an error; both files must exist
        // all the same.
        EXPECT_FALSE(result.valid);
        EXPECT_TRUE(result.pdf_path && QFile::exists(*result.pdf_path));
        EXPECT_TRUE(result.xml_path && QFile::exists(*result.xml_path));
        // Each case's log must contain a line starting with its own warning prefix.
        bool logged = false;
        for (const QString& line : log.lines())
            logged = logged || line.startsWith(c.log_start);
        EXPECT_TRUE(logged);
    }
}

// A credit note is written as a UBL CreditNote, whose type code the built-in check finds in
// its own element.
TEST(TabulonPipeline, CreditNotePassesTheBuiltInCheck)
{
    CompanyFiles company;
    company.write_config();
    // Document type 381 makes the XML a UBL CreditNote with its own type-code element.
    company.write_mapping(test::fixed_cell_mapping() + QStringLiteral("document_type: '381'\n"));
    const PipelineResult result =
        TabulonPipeline(company.config_path(), company.mapping_path()).process(workbook_in(company));
    ASSERT_TRUE(result.success) << result.error_text().toStdString();
    EXPECT_TRUE(read_all(*result.xml_path).contains("<cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>"));
    // The built-in check must find the type code in the CreditNote element, so the credit note
    // counts as valid with no errors.
    EXPECT_TRUE(result.valid) << result.errors.join(u'\n').toStdString();
    EXPECT_TRUE(result.errors.isEmpty());
}

// Lines the mapping names but the workbook does not give make the invoice invalid, named where
// they were looked for; no summary line "Rechnung …" pretends otherwise in either file.
TEST(TabulonPipeline, LinesTheMappingNamesButTheWorkbookLacksMakeTheInvoiceInvalid)
{
    CompanyFiles company;
    company.write_config();
    // Lines start at row 30, below where the workbook has any, so the reader finds no lines at
    // all.
    company.write_mapping(test::fixed_cell_mapping().replace(QStringLiteral("start_row: 10"), QStringLiteral("start_row: 30")));
    const PipelineResult result =
        TabulonPipeline(company.config_path(), company.mapping_path()).process(workbook_in(company));
    ASSERT_TRUE(result.success) << result.error_text().toStdString();
    EXPECT_FALSE(result.valid);
    // Exactly one BR-16 error, naming the sheet, start row, column and mapping field where a
    // description was expected.
    EXPECT_EQ(result.errors.filter(QStringLiteral("BR-16")),
              QStringList{QStringLiteral("Keine Positionen gelesen – auf Blatt „Rechnung“ ab Zeile 30 (bis zur ersten "
                                         "leeren Zeile) steht in Spalte B (Mapping › Positionen › Beschreibung) keine "
                                         "Beschreibung; eine eRechnung braucht mindestens eine Position, eine "
                                         "Sammelposition wird nicht erfunden (BR-16)")});
    ASSERT_TRUE(result.xml_path && result.pdf_path);
    // Neither the UBL file nor the CII embedded in the PDF may hold a line item or a summary line
    // named "Rechnung RE-2025-0007".
    const QByteArray ubl = read_all(*result.xml_path);
    EXPECT_FALSE(ubl.contains("<cac:InvoiceLine>"));
    EXPECT_FALSE(ubl.contains("Rechnung RE-2025-0007"));
    const QByteArray cii = test::embedded_cii(read_all(*result.pdf_path));
    EXPECT_FALSE(cii.contains("<ram:IncludedSupplyChainTradeLineItem>"));
    EXPECT_FALSE(cii.contains("Rechnung RE-2025-0007"));
}

// The keyword scan finds a few labelled values only; the run says what it leaves out, and that the
// files state one summary line.
TEST(TabulonPipeline, KeywordScanSaysInTheRunWhatItDoesNotRead)
{
    CompanyFiles company;
    company.write_config();
    // Only the mode is given; keyword scan needs no cell addresses.
    company.write_mapping(QStringLiteral("mode: keyword_scan\n"));
    test::XlsxBuilder book(company.path(QStringLiteral("stichworte.xlsx")));
    // Four label and value pairs side by side in columns A and B: number, date, customer and net
    // amount; nothing else is on the sheet.
    book.sheet("Rechnung")
        .text("A1", "Rechnungsnummer:").text("B1", "RE-5")
        .text("A2", "Rechnungsdatum:").date("B2", QDate(2025, 3, 14))
        .text("A3", "Kunde:").text("B3", "Kunde AG")
        .text("A4", "Nettobetrag").number("B4", 100);
    // book.save() writes the workbook and returns its path, which goes straight into process.
    const PipelineResult result = TabulonPipeline(company.config_path(), company.mapping_path()).process(book.save());
    ASSERT_TRUE(result.success) << result.error_text().toStdString();
    EXPECT_EQ(result.warnings.filter(QStringLiteral("Schlüsselwort-Erkennung")),
              QStringList{QStringLiteral("Die Schlüsselwort-Erkennung liest keine Positionen und keine Zahlungsangaben "
                                         "(Fälligkeitsdatum, Zahlungsbedingungen, Skonto, Zahlungsart, Lastschrift- und "
                                         "Kartendaten) aus der Arbeitsmappe – dafür unter Mapping den Modus „Feste "
                                         "Zelladressen“ oder „Benannte Bereiche / Excel-Tabelle“ wählen")});
    // Exactly one warning says that a single summary line stands in for the lines.
    EXPECT_EQ(result.warnings.filter(QStringLiteral("als einzige Position")).size(), 1);
    // Unlike the mapped workbook without lines, the keyword scan does write a line named after the
    // invoice number.
    EXPECT_TRUE(read_all(*result.xml_path).contains("<cbc:Name>Rechnung RE-5</cbc:Name>"));
}

// An invoice the official rules would reject is written for the user to look at, but it never
// takes the final name, never reaches the write-once archive and is never sent; the corrected
// run then gets the final name, not "_2".
TEST(TabulonPipeline, InvalidInvoiceIsKeptForReviewNotArchivedNorSent)
{
    CompanyFiles company;
    company.write_mapping(test::fixed_cell_mapping());
    const QString workbook = workbook_in(company);
    // A company set up without seller data; e-mail on, with a server that is never reached.
    QFile config(company.config_path());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // No seller section at all; e-mail is on with a loopback server on port 9, which the run must
    // never contact because the invoice is invalid.
    config.write(QStringLiteral("output:\n  directory: '%1'\n  archive_directory: '%2'\n"
                                "  filename_pattern: 'RE_{invoice_number}'\n  formats: [zugferd, xrechnung_xml]\n"
                                "email:\n  enabled: true\n  smtp_host: 127.0.0.1\n  smtp_port: 9\n")
                     .arg(company.output_dir(), company.archive_dir())
                     .toUtf8());
    config.close();

    // Review copies go into the "Zu prüfen" subfolder of the output folder.
    const QString review = QDir(company.output_dir()).filePath(QStringLiteral("Zu prüfen"));
    // Run 0 writes the review copies; run 1 changes the buyer's e-mail and must replace them under
    // the same names.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) {
            // The same invoice again, changed: its review copy is replaced, not numbered.
            test::write_invoice_workbook(workbook, QStringLiteral("neu@kunde.example"));
        }
        TabulonPipeline pipeline(company.config_path(), company.mapping_path());
        Progress progress;
        const PipelineResult result = pipeline.process(workbook, progress.callback());
        ASSERT_TRUE(result.success) << result.error_text().toStdString();
        EXPECT_FALSE(result.valid);
        EXPECT_EQ(result.report_title(), QStringLiteral("eRechnung erstellt – nicht gültig"));
        EXPECT_FALSE(result.errors.filter(QStringLiteral("Einstellungen › Verkäufer › Firmenname")).isEmpty())
            << result.errors.join(u'\n').toStdString();
        // Errors name the setting as the user sees it in the settings dialog, never the config
        // file.
        EXPECT_TRUE(result.errors.filter(QStringLiteral("config.yaml")).isEmpty());
        EXPECT_EQ(result.pdf_path, QDir(review).filePath(QStringLiteral("RE_RE-2025-0007.pdf")));
        EXPECT_EQ(result.xml_path, QDir(review).filePath(QStringLiteral("RE_RE-2025-0007.xml")));
        EXPECT_EQ(files_in(review), (QStringList{QStringLiteral("RE_RE-2025-0007.pdf"), QStringLiteral("RE_RE-2025-0007.xml")}));
        // files_in skips folders, so the output folder's own plain-file list stays empty while the
        // review subfolder holds the files.
        EXPECT_TRUE(files_in(company.output_dir()).isEmpty());
        EXPECT_TRUE(files_in(company.archive_dir()).isEmpty());
        EXPECT_EQ(result.email_problem,
                  QStringLiteral("Die Rechnung ist nicht gültig und wird erst nach der Korrektur versendet."));
        // The 92 step is still reported: the mail stage runs and declines to send an invalid
        // invoice.
        EXPECT_TRUE(progress.percents.contains(92));
        EXPECT_TRUE(read_all(*result.xml_path).contains(run == 0 ? "einkauf@kunde.example" : "neu@kunde.example"));
        const QString text = result.report_text();
        // The report text lists errors before hints.
        EXPECT_LT(text.indexOf(QStringLiteral("Fehler (bitte beheben")), text.indexOf(QStringLiteral("Hinweise:")));
    }

    // The helper's usual config.yaml, under which the same workbook validates, replaces the one
    // without seller data.
    company.write_config(QStringLiteral("RE_{invoice_number}"));
    const PipelineResult corrected = TabulonPipeline(company.config_path(), company.mapping_path()).process(workbook);
    ASSERT_TRUE(corrected.success) << corrected.error_text().toStdString();
    EXPECT_TRUE(corrected.valid) << corrected.errors.join(u'\n').toStdString();
    EXPECT_TRUE(corrected.is_plain_success());
    EXPECT_EQ(corrected.report_title(), QStringLiteral("Erfolg"));
    // The earlier review copies do not take the final name, so the corrected files get it without
    // _2, and the archive gets the same pair.
    EXPECT_EQ(files_in(company.output_dir()), (QStringList{QStringLiteral("RE_RE-2025-0007.pdf"), QStringLiteral("RE_RE-2025-0007.xml")}));
    EXPECT_EQ(files_in(company.archive_dir()), files_in(company.output_dir()));
}

// The names a mapping gives the fields become file-name variables, in file order, each seeing
// the ones before it.
TEST(TabulonPipeline, MappingNamesBecomeFilenameVariables)
{
    struct Case {
        const char* name;
        const char* mapping;
        // expected_aliases are appended after the twenty built-in variables; changed replaces a
        // built-in's value in place, keeping its position.
        QList<std::pair<QString, QString>> expected_aliases;  // appended after the twenty
        QList<std::pair<QString, QString>> changed;            // built-in variables replaced
    };
    // Last case traced: buyer_name: Kunde adds Kunde with the buyer name; Kunde: Name adds Name
    // with Kunde's current value; buyer_city: Kunde sets Kunde to the city but keeps its position;
    // invoice_number: buyer_id overwrites the built-in buyer_id with RE/7.
    const Case cases[] = {
        {"named ranges", "mode: named_ranges\nnamed_ranges:\n  buyer_name: KundeName\n  invoice_number: RechnungsNr\n",
         {{"KundeName", "Bäckerei Krause OHG"}, {"RechnungsNr", "RE/7"}}, {}},
        {"fixed cells", "fields:\n  invoice_number: B5\n  buyer_city: C9\n",
         {{"B5", "RE/7"}, {"C9", "Dresden"}}, {}},
        {"named_ranges key wins even when empty", "fields:\n  invoice_number: B5\nnamed_ranges:\n", {}, {}},
        {"empty values and unknown keys are skipped",
         "named_ranges:\n  invoice_number: ''\n  leitweg_id: Leitweg\n  nonsense: X\n", {}, {}},
        {"alias of an alias, later entry wins, built-in overwritten",
         "named_ranges:\n  buyer_name: Kunde\n  Kunde: Name\n  buyer_city: Kunde\n  invoice_number: buyer_id\n",
         {{"Kunde", "Dresden"}, {"Name", "Bäckerei Krause OHG"}}, {{"buyer_id", "RE/7"}}},
    };
    // Only some fields are set, so the rest of the expected variables show the values unset fields
    // give.
    Invoice invoice;
    invoice.invoice_number = QStringLiteral("RE/7");
    invoice.invoice_date = QDate(2025, 3, 14);
    invoice.buyer.name = QStringLiteral("Bäckerei Krause OHG");
    invoice.buyer.city = QStringLiteral("Dresden");
    invoice.buyer.id = QStringLiteral("K-1037");
    invoice.seller.name = QStringLiteral("Holzwerkstatt");
    // The totals are given as strings, and 119.595 keeps its three decimals in the variable, so no
    // rounding happens here.
    invoice.net_total = Decimal::from_string(QStringLiteral("100.50"));
    invoice.gross_total = Decimal::from_string(QStringLiteral("119.595"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompanyFiles company;
        company.write_config();
        company.write_mapping(QString::fromUtf8(c.mapping));
        // Calls the variable builder directly; no workbook is read and no file is written.
        const FilenameVariables variables =
            TabulonPipeline(company.config_path(), company.mapping_path())._invoice_filename_vars(invoice);

        // The twenty built-ins in fixed order: the date as yyyyMMdd digits, unset fields empty,
        // currency EUR and buyer country DE where the invoice sets neither.
        FilenameVariables expected{
            {"invoice_number", "RE/7"}, {"invoice_date", "20250314"}, {"delivery_date", ""},
            {"due_date", ""}, {"order_reference", ""}, {"payment_terms", ""}, {"currency", "EUR"},
            {"buyer_id", "K-1037"}, {"buyer_name", "Bäckerei Krause OHG"}, {"buyer_street", ""},
            {"buyer_postcode", ""}, {"buyer_city", "Dresden"}, {"buyer_country", "DE"},
            {"buyer_email", ""}, {"buyer_tax_id", ""}, {"seller_name", "Holzwerkstatt"},
            {"seller_city", ""}, {"seller_postcode", ""}, {"net_total", "100.50"}, {"gross_total", "119.595"},
        };
        // A changed built-in keeps its slot in the list; only its value is replaced.
        for (const auto& [name, value] : c.changed) {
            for (auto& entry : expected) {
                if (entry.first == name)
                    entry.second = value;
            }
        }
        for (const auto& alias : c.expected_aliases)
            expected.push_back(alias);
        // The whole ordered list is compared, so both order and values of built-ins and aliases
        // count.
        EXPECT_EQ(variables, expected);
    }
}

// The aliases from named_ranges can be used in the file name pattern; the spaces in the buyer's
// name become underscores in the saved name.
TEST(TabulonPipeline, AliasNamesTheSavedFiles)
{
    CompanyFiles company;
    company.write_config(QStringLiteral("{Kunde}_{Nummer}"), QStringLiteral("[xrechnung_xml]"));
    company.write_mapping(test::fixed_cell_mapping()
                          + QStringLiteral("named_ranges:\n  buyer_name: Kunde\n  invoice_number: Nummer\n"));
    TabulonPipeline pipeline(company.config_path(), company.mapping_path());
    const PipelineResult result = pipeline.process(workbook_in(company));
    ASSERT_TRUE(result.success) << result.error_text().toStdString();
    EXPECT_EQ(files_in(company.output_dir()), QStringList{QStringLiteral("Bäckerei_Krause_OHG_RE-2025-0007.xml")});
}

// The KoSIT validator is chosen only when the section is enabled and both the jar and the scenario
// file exist; in every other case the structural validator is used.
TEST(TabulonPipeline, KositValidatorOnlyWhenEnabledAndBothFilesExist)
{
    CompanyFiles company;
    for (const char* name : {"validator.jar", "scenarios.xml"}) {
        QFile file(company.path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString jar = company.path(QStringLiteral("validator.jar"));
    const QString scenarios = company.path(QStringLiteral("scenarios.xml"));
    struct Case {
        QString section;
        bool kosit;
    };
    // Enabled with both files; disabled; scenario file missing; empty jar path; a bare section
    // with no keys.
    const Case cases[] = {
        {QStringLiteral("validator:\n  enabled: true\n  jar_path: '%1'\n  scenario_file: '%2'\n").arg(jar, scenarios), true},
        {QStringLiteral("validator:\n  enabled: false\n  jar_path: '%1'\n  scenario_file: '%2'\n").arg(jar, scenarios), false},
        {QStringLiteral("validator:\n  enabled: true\n  jar_path: '%1'\n  scenario_file: '%2'\n").arg(jar, company.path("fehlt.xml")), false},
        {QStringLiteral("validator:\n  enabled: true\n  jar_path: ''\n  scenario_file: '%1'\n").arg(scenarios), false},
        {QStringLiteral("validator:\n"), false},
    };
    company.write_mapping(test::fixed_cell_mapping());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section.toStdString());
        company.write_config(QStringLiteral("RE_{invoice_number}"), QStringLiteral("[zugferd]"), c.section);
        LogCapture log;
        TabulonPipeline pipeline(company.config_path(), company.mapping_path());
        // validator() hands out the chosen validator through its base type; the casts tell which
        // one it is.
        EXPECT_EQ(dynamic_cast<const KoSITValidator*>(&pipeline.validator()) != nullptr, c.kosit);
        EXPECT_EQ(dynamic_cast<const StructuralValidator*>(&pipeline.validator()) != nullptr, !c.kosit);
        // The activation note naming the jar is logged only when KoSIT is chosen.
        EXPECT_EQ(log.lines().contains(QStringLiteral("INFO: KoSIT-Validator aktiv: ") + jar), c.kosit);
    }
}

// The letterhead belongs to the pipeline that was built with it: two conversions for two
// companies at the same time, one with a letterhead and one without, each get their own pages.
TEST(TabulonPipeline, ConcurrentPipelinesKeepTheirOwnLetterhead)
{
    CompanyFiles with_letterhead;
    const QString letterhead = with_letterhead.path(QStringLiteral("briefkopf.pdf"));
    {
        QPdfWriter writer(letterhead);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Briefkopf"));
    }
    with_letterhead.write_config(QStringLiteral("RE_{invoice_number}"), QStringLiteral("[zugferd]"),
                                 QStringLiteral("briefpapier_path: '%1'\n").arg(letterhead));
    with_letterhead.write_mapping(test::fixed_cell_mapping());
    CompanyFiles without;
    without.write_config(QStringLiteral("RE_{invoice_number}"), QStringLiteral("[zugferd]"));
    without.write_mapping(test::fixed_cell_mapping());
    const QString first_workbook = workbook_in(with_letterhead);
    const QString second_workbook = workbook_in(without);

    // Three rounds give the two runs several chances to overlap.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        PipelineResult first;
        PipelineResult second;
        // Both lambdas capture by reference; the results are read only after both joins.
        std::thread first_run([&] {
            first = TabulonPipeline(with_letterhead.config_path(), with_letterhead.mapping_path()).process(first_workbook);
        });
        std::thread second_run([&] {
            second = TabulonPipeline(without.config_path(), without.mapping_path()).process(second_workbook);
        });
        first_run.join();
        second_run.join();
        ASSERT_TRUE(first.success) << first.error.value_or(QString()).toStdString();
        ASSERT_TRUE(second.success) << second.error.value_or(QString()).toStdString();
        EXPECT_EQ(pages_with_letterhead(read_all(*first.pdf_path)), (std::vector<bool>{true}));
        EXPECT_EQ(pages_with_letterhead(read_all(*second.pdf_path)), (std::vector<bool>{false}));
        // Removing the PDFs makes each round write its files afresh instead of finding them
        // already saved.
        QFile::remove(*first.pdf_path);
        QFile::remove(*second.pdf_path);
    }
}

// Every settings problem surfaces from the constructor as an exception instead of being deferred
// to process.
TEST(TabulonPipeline, ConstructionLetsErrorsThrough)
{
    CompanyFiles company;
    company.write_mapping(test::fixed_cell_mapping());
    // No config.yaml has been written yet, so loading it throws.
    EXPECT_THROW(TabulonPipeline(company.config_path(), company.mapping_path()), ConfigError);

    // A port that is not a number is refused when e-mail is enabled.
    company.write_config(QStringLiteral("RE"), QStringLiteral("[zugferd]"), QStringLiteral("email: {enabled: true, smtp_host: mail.example.org, smtp_port: fünf}\n"));
    EXPECT_THROW(TabulonPipeline(company.config_path(), company.mapping_path()), ConfigError);
    // The port only matters when the e-mail stage is built.
    company.write_config(QStringLiteral("RE"), QStringLiteral("[zugferd]"), QStringLiteral("email: {enabled: false, smtp_host: mail.example.org, smtp_port: fünf}\n"));
    EXPECT_FALSE(TabulonPipeline(company.config_path(), company.mapping_path()).has_email_stage());

    company.write_config();
    // A missing mapping file and unparsable YAML in the mapping both throw ConfigError.
    EXPECT_THROW(TabulonPipeline(company.config_path(), company.path(QStringLiteral("fehlt.yaml"))), ConfigError);
    company.write_mapping(QStringLiteral("mode: [kaputt"));
    EXPECT_THROW(TabulonPipeline(company.config_path(), company.mapping_path()), ConfigError);

    // An output folder below a plain file cannot be created.
    company.write_mapping(QString());
    QFile blocker(company.path(QStringLiteral("datei")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QFile config(company.config_path());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The output folder lies below a plain file, so creating it fails during construction with a
    // FileDeliveryError rather than a ConfigError.
    config.write(QStringLiteral("output:\n  directory: '%1/unter'\n").arg(blocker.fileName()).toUtf8());
    config.close();
    EXPECT_THROW(TabulonPipeline(company.config_path(), company.mapping_path()), FileDeliveryError);
}

// E-mail through a real SMTP server on loopback: who receives it, when it is skipped, and a
// failed send that leaves the saved invoice in place.
TEST(TabulonPipeline, EmailRecipientRuleAndFailureNotice)
{
    // A local SMTP server offering STARTTLS; when its prerequisites are missing the test is
    // skipped, any other start failure fails it.
    SmtpPeer peer;
    QString reason;
    bool missing = false;
    if (!peer.start(QStringLiteral("starttls"), reason, missing)) {
        if (missing)
            GTEST_SKIP() << reason.toStdString();
        FAIL() << reason.toStdString();
    }
    // The test CA file lets the pipeline accept the peer's certificate; the ten-second timeout
    // bounds the failing cases.
    PipelineOptions options;
    options.smtp.ca_file = test::test_certificates(reason)->ca_file;
    options.smtp.timeout = std::chrono::seconds(10);

    struct Case {
        const char* name;
        QString buyer_email;
        QString email_section;
        QList<int> percents;
        QStringList recipients;  // empty: nothing sent
        const char* problem;     // how the reason why no mail went out begins; empty: none
    };
    // Port and user come from the running peer; the password is kept apart so the last case can
    // swap in a wrong one.
    const QString account = QStringLiteral("  smtp_host: localhost\n  smtp_port: %1\n  smtp_user: %2\n"
                                           "  from_address: Holzwerkstatt <rechnung@holzwerkstatt-sommer.de>\n")
                                .arg(peer.port())
                                .arg(QString::fromLatin1(SmtpPeer::USER));
    const QString password = QStringLiteral("  smtp_password: '%1'\n").arg(QString::fromUtf8(SmtpPeer::PASSWORD));
    // The buyer's address wins over to_addr, to_addr serves only without one, and with neither
    // nothing is sent; the 92 step appears only when e-mail is enabled and a server is set.
    const Case cases[] = {
        {"buyer's address", "einkauf@kunde.example", "email:\n  enabled: true\n" + account + password
             + "  to_addr: fallback@example.org\n",
         {10, 30, 50, 65, 80, 92, 100}, {"einkauf@kunde.example"}, ""},
        {"to_addr without buyer address", "", "email:\n  enabled: true\n" + account + password
             + "  to_addr: fallback@example.org\n",
         {10, 30, 50, 65, 80, 92, 100}, {"fallback@example.org"}, ""},
        {"no recipient at all", "", "email:\n  enabled: true\n" + account + password,
         {10, 30, 50, 65, 80, 92, 100}, {}, "Kein Empfänger – die E-Mail-Adresse des Kunden fehlt (Mapping › Kunden-E-Mail)."},
        {"no smtp_host", "einkauf@kunde.example", "email:\n  enabled: true\n  smtp_user: x\n",
         {10, 30, 50, 65, 80, 100}, {}, "Kein SMTP-Server eingetragen – unter Einstellungen › E-Mail › SMTP-Server eintragen."},
        {"disabled", "einkauf@kunde.example", "email:\n  enabled: false\n" + account + password,
         {10, 30, 50, 65, 80, 100}, {}, ""},
        {"wrong password", "einkauf@kunde.example", "email:\n  enabled: true\n" + account + "  smtp_password: falsch\n",
         {10, 30, 50, 65, 80, 92, 100}, {},
         "E-Mail-Versand fehlgeschlagen – Rechnung wurde lokal gespeichert. Grund: Der Mailserver hat die Anmeldung abgelehnt"},
    };
    // The peer keeps every mail for the whole test, so sent counts mails across cases and cases
    // that send nothing must leave the count unchanged.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompanyFiles company;
        company.write_config(QStringLiteral("RE_{invoice_number}"), QStringLiteral("[zugferd, xrechnung_xml]"),
                             c.email_section);
        company.write_mapping(test::fixed_cell_mapping());
        const QString workbook = workbook_in(company, c.buyer_email);
        LogCapture log;
        Progress progress;
        // No Secret Service runs here: the store cannot be reached, so the file's password counts.
        TabulonPipeline pipeline(company.config_path(), company.mapping_path(), options);
        const PipelineResult result = pipeline.process(workbook, progress.callback());
        ASSERT_TRUE(result.success) << result.error_text().toStdString();
        EXPECT_EQ(progress.percents, c.percents);
        // A mail that was asked for and did not go out is never a plain success.
        const QString problem = QString::fromUtf8(c.problem);
        // A problem is reported exactly when the case expects one, it starts with the expected
        // text, and any problem rules out a plain success.
        EXPECT_EQ(result.email_problem.has_value(), !problem.isEmpty());
        EXPECT_TRUE(problem.isEmpty() || result.email_problem.value_or(QString()).startsWith(problem))
            << result.email_problem.value_or(QString()).toStdString();
        EXPECT_EQ(result.is_plain_success(), problem.isEmpty());
        EXPECT_TRUE(result.valid) << result.errors.join(u'\n').toStdString();
        // Both files are saved whether or not the mail went out.
        EXPECT_EQ(files_in(company.output_dir()).size(), 2);
        // The warning about a missing recipient is logged only when the mail stage ran, nobody was
        // addressed and the problem names the missing recipient.
        EXPECT_EQ(log.lines().contains(QStringLiteral("WARNING: Kein E-Mail-Empfänger – Versand übersprungen.")),
                  c.percents.contains(92) && c.recipients.isEmpty() && problem.startsWith(QStringLiteral("Kein Empf")));
        // The password must not appear in any log line, not even in the failed-login case.
        for (const QString& line : log.lines())
            EXPECT_FALSE(line.contains(QString::fromUtf8(SmtpPeer::PASSWORD))) << line.toStdString();

        const QList<QJsonObject> mails = peer.mails();
        if (c.recipients.isEmpty()) {
            EXPECT_EQ(mails.size(), sent);
            continue;
        }
        // A sending case adds exactly one mail, which is the last one the peer holds.
        ASSERT_EQ(mails.size(), ++sent);
        const QJsonObject mail = mails.last();
        QJsonArray expected_to;
        for (const QString& recipient : c.recipients)
            expected_to << recipient;
        EXPECT_EQ(mail["rcpt_tos"].toArray(), expected_to);
        EXPECT_EQ(mail["subject"].toString(), QStringLiteral("Rechnung RE-2025-0007"));
        const QJsonArray parts = mail["parts"].toArray();
        // Three parts: the message body, then the PDF and the XML, named as saved.
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[1].toObject()["filename"].toString(), QStringLiteral("RE_RE-2025-0007.pdf"));
        EXPECT_EQ(parts[2].toObject()["filename"].toString(), QStringLiteral("RE_RE-2025-0007.xml"));
        // The decoded attachments must equal the saved files byte for byte.
        EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject()["payload_base64"].toString().toLatin1()),
                  read_all(*result.pdf_path));
        EXPECT_EQ(QByteArray::fromBase64(parts[2].toObject()["payload_base64"].toString().toLatin1()),
                  read_all(*result.xml_path));
    }
}

// The company's page source decides the page; the run's notes say where the workbook's print does
// not show what the XML states (this workbook shows its lines, not the amount due).
TEST(TabulonPipeline, PageSourceSettingChoosesThePageAndTheRunNotesWhatItLacks)
{
    // LibreOffice converts the workbook's print to a page, so the test is skipped where soffice
    // cannot be found.
    if (find_soffice().isEmpty()) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: libreoffice-calc-nogui";
    }
    struct Case {
        const char* page_source;
        const char* log_line;
        bool amount_hint;
    };
    // auto takes the workbook's print and adds a hint that it does not show the amount due;
    // own_layout draws the page itself and needs no hint.
    const Case cases[] = {
        {"auto", "INFO: Rechnungsseite: Druckbild der Arbeitsmappe von LibreOffice (", true},
        {"own_layout", "INFO: Rechnungsseite: eigenes Layout", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page_source);
        CompanyFiles company;
        // page_source is set before write_config, which writes it into config.yaml.
        company.page_source = QString::fromLatin1(c.page_source);
        company.write_config();
        company.write_mapping(test::fixed_cell_mapping());
        const QString workbook = workbook_in(company);

        LogCapture log;
        const PipelineResult result = TabulonPipeline(company.config_path(), company.mapping_path()).process(workbook);
        ASSERT_TRUE(result.success) << result.error_text().toStdString();
        // Exactly one log line states which page source was used.
        EXPECT_EQ(log.starting_with(QString::fromUtf8(c.log_line)).size(), 1) << log.lines().join(u'\n').toStdString();
        // Neither page source may log a warning.
        EXPECT_EQ(log.starting_with(QStringLiteral("WARNING")), QStringList());
        const QStringList amount_hints = result.warnings.filter(QStringLiteral("Das Druckbild zeigt den Zahlbetrag "));
        EXPECT_EQ(amount_hints.size(), c.amount_hint ? 1 : 0) << result.warnings.join(u'\n').toStdString();
        // No note about the invoice number: the print shows it.
        EXPECT_TRUE(result.warnings.filter(QStringLiteral("Rechnungsnummer")).isEmpty());
        EXPECT_TRUE(result.valid);
        // In both cases the PDF's text contains the invoice number, whichever source drew the
        // page.
        EXPECT_TRUE(test::PdfProbe(read_all(*result.pdf_path)).text().contains(u"RE-2025-0007"));
    }
}
