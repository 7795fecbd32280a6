// The headless command as it is shipped, run as a child process.
#include "company_files.h"
#include "smtp_peer.h"

#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <libxml/parser.h>
// qpdf's smart pointers as std::shared_ptr, as in the PDF stage.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>

#include <gtest/gtest.h>

using tabulon::test::CompanyFiles;
using tabulon::test::SmtpPeer;

namespace {

// exit_code stays -1, with out and err empty, when the child does not finish in time or does not
// exit normally, so every exit-code assertion fails then.
struct ConvertRun {
    int exit_code = -1;
    QString out;
    QString err;
};

// Qt 6 takes QT_HASH_SEED only as 0; without it every process draws a seed of its own.
enum class HashSeed { Inherited, Zero, Random };

// Starts the binary at the compile-time path TABULON_CONVERT_PATH with the given arguments;
// Inherited leaves QT_HASH_SEED as the test process has it.
ConvertRun run_convert(const QStringList& arguments, HashSeed hash_seed = HashSeed::Inherited)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (hash_seed == HashSeed::Zero)
        environment.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
    else if (hash_seed == HashSeed::Random)
        environment.remove(QStringLiteral("QT_HASH_SEED"));
    // No Secret Service here: the credential store cannot be reached and the file's password counts.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/tabulon-bus"));
    // The child gets the test's own environment with only these changes, so everything else, such
    // as PATH and locale, is passed on unchanged.
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TABULON_CONVERT_PATH), arguments);
    ConvertRun run;
    // Waits at most 120000 ms, two minutes; a timeout or a crash returns the run with exit code -1
    // and no output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exit_code = process.exitCode();
    // Both streams are read only after the child has finished, from what QProcess has buffered
    // meanwhile.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(TabulonConvert, JsonGivesOneObjectPerWorkbookAndExitOneWhenAnyFailed)
{
    CompanyFiles company;
    company.write_config();
    company.write_mapping(tabulon::test::fixed_cell_mapping());
    const QString good = company.path(QStringLiteral("gut.xlsx"));
    tabulon::test::write_invoice_workbook(good);
    // This workbook is never written, so the second result is a reading failure, and that failure
    // alone makes the exit code 1.
    const QString missing = company.path(QStringLiteral("fehlt.xlsx"));

    const ConvertRun run = run_convert({"--json", "--config", company.config_path(), "--mapping", company.mapping_path(),
                                 good, missing});
    EXPECT_EQ(run.exit_code, 1) << run.err.toStdString();
    // One JSON object per line, in the order the workbooks were given; empty parts are skipped so
    // that the trailing newline adds no line.
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();

    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    // QJsonObject::keys returns its keys sorted, so this alphabetical list checks the exact set of
    // keys, not their order in the output.
    const QStringList keys{"email_problem", "error", "errors", "pdf_path", "success", "valid", "warnings", "workbook", "xml_path"};
    EXPECT_EQ(first.keys(), keys);
    EXPECT_EQ(first["workbook"].toString(), good);
    EXPECT_TRUE(first["success"].toBool());
    EXPECT_TRUE(first["valid"].toBool()) << lines[0].toStdString();
    EXPECT_EQ(first["errors"].toArray(), QJsonArray());
    EXPECT_TRUE(first["error"].isNull());
    EXPECT_EQ(read_all(first["pdf_path"].toString()).left(5), "%PDF-");
    EXPECT_TRUE(QFile::exists(first["xml_path"].toString()));
    EXPECT_TRUE(first["warnings"].isArray());

    // A failed workbook still carries every key; its paths are null rather than left out.
    const QJsonObject second = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(second.keys(), keys);
    EXPECT_FALSE(second["success"].toBool());
    EXPECT_TRUE(second["pdf_path"].isNull());
    EXPECT_TRUE(second["xml_path"].isNull());
    // The message begins with the stage that failed and a newline, and the reader's details follow
    // after it.
    EXPECT_TRUE(second["error"].toString().startsWith("Excel konnte nicht gelesen werden:\n"));

    // The log goes to standard error, as the console shows it.
    EXPECT_TRUE(run.err.contains(QStringLiteral("INFO:pipeline:[ 10%] Excel-Datei lesen …\n")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("INFO:pipeline:[100%] Fertig!\n")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("ERROR:pipeline:Excel-Lesefehler")));
}

// Files written but not valid: exit 3, the errors in the JSON; a failure elsewhere still wins.
TEST(TabulonConvert, InvalidInvoiceExitsThreeWithItsErrors)
{
    // A config holding nothing but the output and archive folders, written in place of
    // write_config's, still lets the files be written, but the invoice comes out invalid, as the
    // asserts below expect.
    CompanyFiles company;
    company.write_mapping(tabulon::test::fixed_cell_mapping());
    QFile config(company.config_path());
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("output:\n  directory: '%1'\n  archive_directory: '%2'\n")
                     .arg(company.output_dir(), company.archive_dir())
                     .toUtf8());
    config.close();
    const QString workbook = company.path(QStringLiteral("rechnung.xlsx"));
    tabulon::test::write_invoice_workbook(workbook);
    const QStringList files{"--config", company.config_path(), "--mapping", company.mapping_path()};

    const ConvertRun run = run_convert(QStringList{"--json"} + files + QStringList{workbook});
    EXPECT_EQ(run.exit_code, 3) << run.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_TRUE(result["success"].toBool());
    EXPECT_FALSE(result["valid"].toBool());
    EXPECT_FALSE(result["errors"].toArray().isEmpty());
    // The files of an invalid invoice go into a sub-folder named "Zu prüfen" inside the output
    // folder.
    EXPECT_TRUE(result["pdf_path"].toString().contains(QStringLiteral("/Zu prüfen/")));

    // The same invalid workbook together with a missing one exits 1, not 3: a failure elsewhere
    // wins over an invalid invoice.
    EXPECT_EQ(run_convert(files + QStringList{workbook, company.path(QStringLiteral("fehlt.xlsx"))}).exit_code, 1);
}

// The proposed mapping, written to a file as printed, converts the example workbook to a valid
// invoice; a file that is no workbook gets a German message and no mapping.
TEST(TabulonConvert, ProposedMappingConvertsTheExampleWorkbook)
{
    const QString workbook = QStringLiteral(TABULON_SOURCE_DIR "/examples/Rechnung_RE-2025-0042.xlsx");
    // --propose-mapping prints the proposed YAML on standard output, which is then used unchanged
    // as the mapping file.
    const ConvertRun proposal = run_convert({"--propose-mapping", workbook});
    ASSERT_EQ(proposal.exit_code, 0) << proposal.err.toStdString();
    EXPECT_TRUE(proposal.out.startsWith(QStringLiteral("# Von Tabulon vorgeschlagenes Mapping")));
    EXPECT_TRUE(proposal.out.contains(QStringLiteral("line_items_table: Positionen")));

    CompanyFiles company;
    company.write_config();
    company.write_mapping(proposal.out);
    const ConvertRun run =
        run_convert({"--json", "--config", company.config_path(), "--mapping", company.mapping_path(), workbook});
    EXPECT_EQ(run.exit_code, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(run.out.toUtf8()).object()["valid"].toBool()) << run.out.toStdString();

    // A file of plain text is no zip archive and so no workbook at all.
    const QString broken = company.path(QStringLiteral("kaputt.xlsx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kein Zip");
    file.close();
    const ConvertRun refused = run_convert({"--propose-mapping", broken});
    EXPECT_EQ(refused.exit_code, 1);
    // Nothing at all goes to standard output on refusal, so a caller redirecting stdout into a
    // mapping file gets no half-written mapping.
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_TRUE(refused.err.contains(QStringLiteral("„kaputt.xlsx“ ist keine Excel-Arbeitsmappe"))) << refused.err.toStdString();
}

// Qt orders its fonts by a hash seeded per process; nothing of that order may reach the file. With
// two fonts a random seed gives the other order in every second process, so three random runs
// against the fixed one miss a dependence only once in eight.
TEST(TabulonConvert, SameInvoiceGivesSamePdfBytesInEveryProcess)
{
    CompanyFiles company;
    // The pattern and the format list limit the output to the ZUGFeRD PDF that is compared below.
    company.write_config(QStringLiteral("RE_{invoice_number}"), QStringLiteral("[zugferd]"));
    company.write_mapping(tabulon::test::fixed_cell_mapping());
    const QString workbook = company.path(QStringLiteral("rechnung.xlsx"));
    tabulon::test::write_invoice_workbook(workbook);

    QList<QByteArray> pdfs;
    // The run with seed zero gives the reference bytes; each of the three random-seed runs must
    // match it exactly.
    for (const HashSeed seed : {HashSeed::Zero, HashSeed::Random, HashSeed::Random, HashSeed::Random}) {
        const ConvertRun run = run_convert({"--json", "--config", company.config_path(), "--mapping",
                                            company.mapping_path(), workbook},
                                           seed);
        ASSERT_EQ(run.exit_code, 0) << run.out.toStdString() << run.err.toStdString();
        const QString pdf_path = QJsonDocument::fromJson(run.out.toUtf8()).object()["pdf_path"].toString();
        pdfs.append(read_all(pdf_path));
        // Each PDF is removed once read, so the next run's file cannot simply be the previous one
        // left in place.
        QFile::remove(pdf_path);
    }
    ASSERT_TRUE(pdfs[0].startsWith("%PDF-"));
    for (qsizetype run = 1; run < pdfs.size(); ++run)
        EXPECT_TRUE(pdfs[run] == pdfs[0]) << "run " << run;
}

TEST(TabulonConvert, UsageErrorsExitTwo)
{
    // Each case is a usage error: a missing --config, --mapping or workbook, an unknown option,
    // the wrong number of files for --inspect, --propose-mapping or --render, --mapping together
    // with --propose-mapping, --json together with --read, or --render and --out without the
    // other.
    const QList<QStringList> cases = {
        {},
        {"--config", "c.yaml", "x.xlsx"},
        {"--mapping", "m.yaml", "x.xlsx"},
        {"--config", "c.yaml", "--mapping", "m.yaml"},
        {"--config", "c.yaml", "--mapping", "m.yaml", "--unbekannt", "x.xlsx"},
        {"--inspect"},
        {"--inspect", "a.xlsx", "b.xlsx"},
        {"--propose-mapping"},
        {"--propose-mapping", "a.xlsx", "b.xlsx"},
        {"--propose-mapping", "--mapping", "m.yaml", "a.xlsx"},
        {"--read"},
        {"--read", "--json", "a.xml"},
        {"--render", "a.xml"},
        {"--out", "a.pdf"},
        {"--render", "a.xml", "--out", "a.pdf", "b.xml"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ConvertRun run = run_convert(arguments);
        EXPECT_EQ(run.exit_code, 2);
        // Usage errors print nothing on standard output; the message goes only to standard error.
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_EQ(run_convert({"--help"}).exit_code, 0);
}

TEST(TabulonConvert, ReadPrintsEachReceivedInvoiceAsJsonAndRenderWritesItsPage)
{
    QTemporaryDir dir;
    const QString received = QStringLiteral(TABULON_SOURCE_DIR "/tests/einvoice_reader/data/received_ubl.xml");
    QByteArray wrong_total = read_all(received);
    // Lowering PayableAmount from 107.10 to 99.00 leaves the amount due inconsistent with the
    // other totals, so the validation error for this file must name BT-115.
    wrong_total.replace("<cbc:PayableAmount currencyID=\"EUR\">107.10", "<cbc:PayableAmount currencyID=\"EUR\">99.00");
    const QString wrong = dir.filePath(QStringLiteral("falsch.xml"));
    tabulon::write_whole_file(wrong, wrong_total);

    ConvertRun run = run_convert({"--read", received, wrong});
    // One invalid file among readable ones gives exit 3, the same code as an invalid invoice in
    // conversion.
    EXPECT_EQ(run.exit_code, 3) << run.err.toStdString();
    // Trimming the trailing newline first keeps split from producing an empty last line.
    const QStringList lines = run.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    const QJsonObject good = QJsonDocument::fromJson(lines.at(0).toUtf8()).object();
    EXPECT_TRUE(good.value("valid").toBool());
    EXPECT_EQ(good.value("invoice").toObject().value("invoice_number").toString(), "R-1");
    EXPECT_EQ(good.value("invoice").toObject().value("totals").toObject().value("due_payable").toString(), "107.10");
    EXPECT_EQ(good.value("invoice").toObject().value("seller").toObject().value("name").toString(), "Verkäufer GmbH");
    EXPECT_FALSE(good.value("hints").toArray().isEmpty());
    // What the reader takes over beyond the basics stands in the invoice, no longer among the hints.
    const QJsonObject invoice = good.value("invoice").toObject();
    EXPECT_EQ(invoice.value("seller").toObject().value("legal_info").toString(), "Sitz Berlin, HRB 1234");
    EXPECT_EQ(invoice.value("payment").toObject().value("remittance_information").toString(), "Kunde 4711");
    EXPECT_EQ(invoice.value("lines").toArray().first().toObject().value("note").toString(), "Einsatz vor Ort");
    const QJsonObject document = invoice.value("supporting_documents").toArray().first().toObject();
    EXPECT_EQ(document.value("filename").toString(), "stunden.pdf");
    EXPECT_EQ(document.value("size").toInteger(), 5);
    const QJsonObject bad = QJsonDocument::fromJson(lines.at(1).toUtf8()).object();
    EXPECT_FALSE(bad.value("valid").toBool());
    EXPECT_TRUE(bad.value("errors").toArray().first().toString().contains("BT-115")) << lines.at(1).toStdString();

    // A missing file gives exit 1, and its message stands in that file's line on standard output,
    // not on standard error.
    run = run_convert({"--read", received, dir.filePath(QStringLiteral("fehlt.xml"))});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("die Datei gibt es nicht"))) << run.out.toStdString();

    const QString page = dir.filePath(QStringLiteral("seite.pdf"));
    run = run_convert({"--render", received, "--out", page});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_TRUE(read_all(page).startsWith("%PDF-"));
    // With --render, unlike --read, the message about the missing file goes to standard error.
    run = run_convert({"--render", wrong + QStringLiteral(".fehlt"), "--out", page});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("die Datei gibt es nicht")));
}

TEST(TabulonConvert, PipelineThatCannotBeBuiltFailsEachWorkbook)
{
    CompanyFiles company;
    company.write_mapping(tabulon::test::fixed_cell_mapping());
    // write_config is never called, so the config file does not exist; the pipeline fails to build
    // before a.xlsx, which does not exist either, is ever opened.
    const ConvertRun run = run_convert({"--config", company.config_path(), "--mapping", company.mapping_path(), "a.xlsx"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("a.xlsx: Fehler bei der Erstellung:\n"))) << run.out.toStdString();
    // The message names the config file's path, so the user can see which file could not be
    // loaded.
    EXPECT_TRUE(run.out.contains(company.config_path()));
    EXPECT_TRUE(run.err.contains(QStringLiteral("ERROR:pipeline:Pipeline-Fehler")));
}

// The whole road: a workbook and company files from outside the repository become the PDF
// and XML files, their archive copies, and an e-mail that a real server receives.
TEST(TabulonConvert, WorkbookBecomesFilesArchiveCopiesAndEmail)
{
    SmtpPeer peer;
    QString reason;
    bool missing = false;
    // The peer is started in implicit mode; a missing tool on this machine skips the test, while
    // any other start failure fails it.
    if (!peer.start(QStringLiteral("implicit"), reason, missing)) {
        if (missing)
            GTEST_SKIP() << reason.toStdString();
        FAIL() << reason.toStdString();
    }
    CompanyFiles company;
    company.write_config(QStringLiteral("RE_{invoice_number}_{date}"), QStringLiteral("[zugferd, xrechnung_xml]"),
                         QStringLiteral("email:\n  enabled: true\n  smtp_host: localhost\n  smtp_port: %1\n"
                                        "  smtp_user: %2\n  smtp_password: '%3'\n  use_tls: false\n"
                                        "  from_address: rechnung@holzwerkstatt-sommer.de\n")
                             .arg(peer.port())
                             .arg(QString::fromLatin1(SmtpPeer::USER), QString::fromUtf8(SmtpPeer::PASSWORD)));
    company.write_mapping(tabulon::test::fixed_cell_mapping());
    // A space and an umlaut in the file name check that such paths get through argument passing
    // and reading.
    const QString workbook = company.path(QStringLiteral("Rechnung März.xlsx"));
    tabulon::test::write_invoice_workbook(workbook);

    const ConvertRun run = run_convert({"--config", company.config_path(), "--mapping", company.mapping_path(),
                                 "--smtp-ca-file", tabulon::test::test_certificates(reason)->ca_file, workbook});
    ASSERT_EQ(run.exit_code, 0) << run.out.toStdString() << run.err.toStdString();
    // The file name comes from the pattern RE_{invoice_number}_{date}: invoice number RE-2025-0007
    // and the date 20250314 give RE_RE-2025-0007_20250314.
    const QString pdf_path = QDir(company.output_dir()).filePath(QStringLiteral("RE_RE-2025-0007_20250314.pdf"));
    const QString xml_path = QDir(company.output_dir()).filePath(QStringLiteral("RE_RE-2025-0007_20250314.xml"));
    EXPECT_TRUE(run.out.contains(QStringLiteral("eRechnung erfolgreich erstellt!\n\nPDF:  ") + pdf_path + "\nXML:  " + xml_path))
        << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("INFO:pipeline:[ 92%] E-Mail senden …")));
    // The SMTP password from the config must never appear in the log.
    EXPECT_FALSE(run.err.contains(QString::fromUtf8(SmtpPeer::PASSWORD)));

    const QByteArray pdf = read_all(pdf_path);
    const QByteArray xml = read_all(xml_path);
    // The archive copies must be byte-for-byte equal to the files in the output folder.
    EXPECT_EQ(read_all(QDir(company.archive_dir()).filePath(QStringLiteral("RE_RE-2025-0007_20250314.pdf"))), pdf);
    EXPECT_EQ(read_all(QDir(company.archive_dir()).filePath(QStringLiteral("RE_RE-2025-0007_20250314.xml"))), xml);

    // Opens the PDF from memory with qpdf and looks for the embedded factur-x.xml, the CII data
    // that a ZUGFeRD PDF carries.
    QPDF document;
    document.processMemoryFile("invoice", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFEmbeddedFileDocumentHelper attachments(document);
    const auto cii = attachments.getEmbeddedFile("factur-x.xml");
    ASSERT_TRUE(cii);
    const std::shared_ptr<Buffer> cii_bytes = cii->getEmbeddedFileStream().getStreamData();
    const std::string cii_text(reinterpret_cast<const char*>(cii_bytes->getBuffer()), cii_bytes->getSize());
    EXPECT_NE(cii_text.find("RE-2025-0007"), std::string::npos);

    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while parsing; a UBL
    // invoice has Invoice as its root element.
    xmlDocPtr parsed = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "ubl.xml", nullptr, XML_PARSE_NONET);
    ASSERT_NE(parsed, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(xmlDocGetRootElement(parsed)->name), "Invoice");
    xmlFreeDoc(parsed);

    // Exactly one mail must arrive, addressed to the buyer's address only; of its three parts,
    // parts 1 and 2 must hold the PDF and the XML byte for byte.
    const QList<QJsonObject> mails = peer.mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0]["rcpt_tos"].toArray(), QJsonArray{"einkauf@kunde.example"});
    const QJsonArray parts = mails[0]["parts"].toArray();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject()["payload_base64"].toString().toLatin1()), pdf);
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toObject()["payload_base64"].toString().toLatin1()), xml);
}
