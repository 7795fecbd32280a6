/*
 * Tests the validator that runs the KoSIT JAR through a Java command and turns the command's
 * console output into a ValidationResult. FakeKosit puts a shell script where the Java command is
 * expected. The script records its arguments and the XML it is handed, writes two report files
 * into the folder named by its sixth argument, and replays prepared output and an exit status; in
 * the timeout test it sleeps instead. Each FakeKosit owns a temporary folder, so script() or
 * sleeper() must run after construction and before validate_xml. The static helpers _parse_output
 * and _invoice_name are tested directly from tables of cases.
 */
#include "validator/kosit_validator.h"

#include "platform/logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using namespace std::chrono_literals;

// A failed open records a fatal GoogleTest failure and returns from this helper only; the calling
// test carries on.
void write_file(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Returns the marker "<missing>" for an absent file, so a failed expectation prints that marker
// instead of comparing against empty bytes.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A stand-in for the Java command: records its arguments and the XML it was given, leaves two
// report files, prints canned output on both channels and exits with the chosen status; or
// sleeps far beyond any limit.
class FakeKosit
{
public:
    // The JAR and scenario files only have to exist; the script never reads them.
    FakeKosit()
    {
        write_file(jar(), "jar");
        write_file(scenario(), "<scenarios/>");
    }

    QString jar() const { return dir_.filePath(QStringLiteral("validator.jar")); }
    QString scenario() const { return dir_.filePath(QStringLiteral("scenarios.xml")); }
    QString java() const { return dir_.filePath(QStringLiteral("java")); }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // The prepared output goes through files and cat, so its bytes need no shell quoting. The
    // script writes each argument on its own line, copies the seventh argument (the XML file) to
    // seen.xml, and writes report.html and rechnung-report.xml into the sixth (the -o folder).
    void script(const QByteArray& stdout_text, const QByteArray& stderr_text, int status) const
    {
        write_file(path("stdout.txt"), stdout_text);
        write_file(path("stderr.txt"), stderr_text);
        install(QByteArray("#!/bin/sh\n"
                           "printf '%s\\n' \"$@\" > '") + path("args.txt").toUtf8() + "'\n"
                "cp \"$7\" '" + path("seen.xml").toUtf8() + "'\n"
                "printf 'report' > \"$6/report.html\"\n"
                "printf 'svrl' > \"$6/rechnung-report.xml\"\n"
                "cat '" + path("stdout.txt").toUtf8() + "'\n"
                "cat '" + path("stderr.txt").toUtf8() + "' >&2\n"
                "exit " + QByteArray::number(status) + "\n");
    }

    // The arguments are recorded first so the test can find the temporary folder. exec makes sleep
    // replace the shell, so the process the validator stops is the sleep itself.
    void sleeper() const
    {
        install(QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > '") + path("args.txt").toUtf8()
                + "'\nexec sleep 30\n");
    }

private:
    // Owner read, write and execute bits let the script be started as a program.
    void install(const QByteArray& content) const
    {
        write_file(java(), content);
        QFile::setPermissions(java(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Removed with all its files when the object is destroyed at the end of each test.
    QTemporaryDir dir_;
};

// The non-ASCII Ä shows that the XML reaches the child byte for byte, since seen.xml is compared
// with it.
const QByteArray XML = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<Invoice>Ä</Invoice>\n";

TEST(KoSITValidator, RunsTheValidatorWithAnArgumentListAndCopiesReports)
{
    FakeKosit fake;
    // The exit status is 1, yet the success phrase makes the result valid. The leading bracketed
    // tag is dropped from each message, so "[WARN] [W-1] Hinweis" becomes "[W-1] Hinweis".
    fake.script("Processing of rechnung_RE-2024-001.xml was successful\n[INFO] fertig\n", "[WARN] [W-1] Hinweis\n", 1);
    QTemporaryDir reports;
    const QString report_dir = reports.filePath(QStringLiteral("neu/berichte"));
    QDir().mkpath(report_dir);
    // A stale report under the final name has to be overwritten by the new one.
    write_file(report_dir + QStringLiteral("/RE-2024-001_report.html"), "alt");

    KoSITValidator validator(fake.jar(), fake.scenario(), fake.java(), report_dir);
    const ValidationResult result = validator.validate_xml(XML, QStringLiteral("RE/2024/001"));

    EXPECT_TRUE(result.valid);
    EXPECT_TRUE(result.errors.isEmpty());
    EXPECT_EQ(result.warnings, QStringList{QStringLiteral("[W-1] Hinweis")});
    EXPECT_EQ(result.infos, QStringList{QStringLiteral("fertig")});
    // raw_output is stdout followed by stderr.
    EXPECT_EQ(result.raw_output,
              QStringLiteral("Processing of rechnung_RE-2024-001.xml was successful\n[INFO] fertig\n[WARN] [W-1] Hinweis\n"));

    const QStringList args = QString::fromUtf8(read_file(fake.path("args.txt"))).split('\n', Qt::SkipEmptyParts);
    // Seven arguments: -jar JAR -s scenario -o report-folder xml-file.
    ASSERT_EQ(args.size(), 7);
    EXPECT_EQ(args.mid(0, 5), QStringList({"-jar", fake.jar(), "-s", fake.scenario(), "-o"}));
    EXPECT_EQ(QFileInfo(args[5]).fileName(), "reports");
    // The XML file is named rechnung_ plus the cleaned invoice number. It sits beside the reports
    // folder in one temporary folder, which must be gone after validation.
    EXPECT_EQ(QFileInfo(args[6]).fileName(), "rechnung_RE-2024-001.xml");
    EXPECT_EQ(QFileInfo(args[6]).absolutePath(), QFileInfo(args[5]).absolutePath());
    EXPECT_EQ(read_file(fake.path("seen.xml")), XML);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(args[6]).absolutePath())) << "temporary folder left behind";

    // Reports are copied into report_dir with the cleaned number as a prefix, so report.html
    // becomes RE-2024-001_report.html.
    EXPECT_EQ(read_file(report_dir + QStringLiteral("/RE-2024-001_report.html")), "report");
    EXPECT_EQ(read_file(report_dir + QStringLiteral("/RE-2024-001_rechnung-report.xml")), "svrl");
    ASSERT_TRUE(result.report_path.has_value());
    EXPECT_EQ(QFileInfo(*result.report_path).fileName(), "RE-2024-001_report.html");
}

TEST(KoSITValidator, FailedValidationReturnsTheMessages)
{
    FakeKosit fake;
    fake.script("[ERROR] [BR-DE-15] Leitweg-ID fehlt\nrechnung_R1.xml is not valid\n", "", 0);
    setup_logging();
    QStringList logged;
    // Collects only records of the validator logger, formatted as the log view shows them.
    const int sink = add_log_sink([&logged](const LogRecord& record) {
        if (record.logger == QStringLiteral("validator")) {
            logged << format_for_view(record);
        }
    });
    KoSITValidator validator(fake.jar(), fake.scenario(), fake.java());
    const ValidationResult result = validator.validate_xml(XML, QStringLiteral("R1"));
    // Removed before the assertions and before logged goes out of scope, because the sink holds
    // logged by reference.
    remove_log_sink(sink);

    // Exit status 0 loses to the phrase "is not valid".
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("[BR-DE-15] Leitweg-ID fehlt")});
    // No report folder was given, so there is no report path.
    EXPECT_FALSE(result.report_path.has_value());
    EXPECT_EQ(logged, QStringList{QStringLiteral("WARNING: ✗ Rechnung 'R1' hat Validierungsfehler:\n"
                                                 "[BR-DE-15] Leitweg-ID fehlt")});
}

TEST(KoSITValidator, TimeLimitKillsTheChild)
{
    FakeKosit fake;
    fake.sleeper();
    // No report folder, validation enabled, and a limit of one second.
    KoSITValidator validator(fake.jar(), fake.scenario(), fake.java(), std::nullopt, true, 1s);
    QElapsedTimer timer;
    timer.start();
    const ValidationResult result = validator.validate_xml(XML, QStringLiteral("R1"));
    // The elapsed time stays well under the script's 30-second sleep, so the child was stopped
    // rather than waited for.
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("KoSIT-Validator Timeout nach 1 Sekunden.")});
    const QStringList args = QString::fromUtf8(read_file(fake.path("args.txt"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 7);
    // The temporary folder is removed after a timeout too.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(args[6]).absolutePath())) << "temporary folder left behind";
}

TEST(KoSITValidator, SetupProblemsComeBackAsResults)
{
    FakeKosit fake;
    fake.script("", "", 0);
    const QString missing = fake.path("fehlt.jar");
    struct Case {
        const char* name;
        KoSITValidator validator;
        bool valid;
        QStringList errors;
        QStringList infos;
    };
    // The disabled case passes even though both of its paths are missing, so the disabled state is
    // decided before any file check. A bare name is looked up on the search path; a path must
    // exist and be a program.
    const Case cases[] = {
        {"disabled", KoSITValidator(missing, missing, fake.java(), std::nullopt, false), true, {},
         {"Validator deaktiviert"}},
        {"JAR missing", KoSITValidator(missing, fake.scenario(), fake.java()), false,
         {"JAR nicht gefunden: " + missing}, {}},
        {"scenario missing", KoSITValidator(fake.jar(), missing, fake.java()), false,
         {"scenarios.xml nicht gefunden: " + missing}, {}},
        {"bare Java name not on the search path", KoSITValidator(fake.jar(), fake.scenario(), "java-gibt-es-nicht"),
         false, {"Java nicht gefunden: java-gibt-es-nicht"}, {}},
        {"Java path that does not exist", KoSITValidator(fake.jar(), fake.scenario(), fake.path("bin/java")), false,
         {"Java nicht gefunden: " + fake.path("bin/java")}, {}},
        {"Java path that is no program", KoSITValidator(fake.jar(), fake.scenario(), fake.scenario()), false,
         {"Java nicht gefunden: " + fake.scenario()}, {}},
    };
    for (const Case& c : cases) {
        // Runs validate_xml on a copy of the case's validator, without an invoice number.
        const ValidationResult result = KoSITValidator(c.validator).validate_xml(XML);
        EXPECT_EQ(result.valid, c.valid) << c.name;
        EXPECT_EQ(result.errors, c.errors) << c.name;
        EXPECT_EQ(result.infos, c.infos) << c.name;
    }
}

TEST(KoSITValidator, ParsesConsoleOutput)
{
    struct Case {
        const char* name;
        QString output;
        int status;
        bool valid;
        QStringList errors;
        QStringList warnings;
        QStringList infos;
    };
    // The success phrase, matched on one line and ignoring case, decides first. Next comes "is not
    // valid"; otherwise the exit status decides. [ERROR] and [FATAL] mark errors, [WARN] marks
    // warnings and [INFO] marks infos; "error:" or "warning:" anywhere also classify a line. Lines
    // split at \n, \r\n and lone \r.
    const Case cases[] = {
        {"success phrase beats the exit status", "Processing of rechnung_1.xml was successful", 1, true, {}, {}, {}},
        {"success phrase beats 'is not valid'", "x is not valid\nprocessing OF a WAS SUCCESSFUL", 1, true, {}, {}, {}},
        {"'is not valid' beats exit status 0", "Rechnung IS NOT VALID", 0, false, {}, {}, {}},
        {"phrase must be on one line", "Processing of\nx was successful", 1, false, {}, {}, {}},
        {"neither phrase, status 0", "nichts", 0, true, {}, {}, {}},
        {"neither phrase, status 2", "nichts", 2, false, {}, {}, {}},
        {"only the first bracketed group goes", "[ERROR] [BR-DE-15] Leitweg-ID fehlt", 0, true,
         {"[BR-DE-15] Leitweg-ID fehlt"}, {}, {}},
        {"[WARNING] matches no rule", "[WARNING] etwas", 0, true, {}, {}, {}},
        {"[WARNING] with warning: later", "[WARNING] x warning: y", 0, true, {}, {"x warning: y"}, {}},
        {"error: wins over [INFO]", "[INFO] error: x", 0, true, {"error: x"}, {}, {}},
        {"case is ignored", "[fatal] kaputt\r\n[warn] vorsicht\r[info] gut", 0, true, {"kaputt"}, {"vorsicht"},
         {"gut"}},
        {"bracket not at the start stays", "  [ERROR] eingerückt", 0, true, {"[ERROR] eingerückt"}, {}, {}},
        {"empty message is dropped", "[ERROR]   \n[INFO]", 0, true, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Classifies lines without starting a process.
        const ValidationResult result = KoSITValidator::_parse_output(c.output, c.status);
        EXPECT_EQ(result.valid, c.valid) << c.name;
        EXPECT_EQ(result.errors, c.errors) << c.name;
        EXPECT_EQ(result.warnings, c.warnings) << c.name;
        EXPECT_EQ(result.infos, c.infos) << c.name;
        EXPECT_EQ(result.raw_output, c.output) << c.name;
    }
}

TEST(KoSITValidator, InvoiceNameStaysInsideItsFolder)
{
    // Slashes become '-', other characters that are not letters, digits or '-' become '_' per code
    // point, and leading and trailing '_' are stripped. For example, "../../etc/passwd" gives
    // "__-__-etc-passwd" and then "-__-etc-passwd"; "..." gives "___" and then "".
    const std::pair<QString, QString> cases[] = {
        {"RE/2024/001", "RE-2024-001"},  {"a\\b", "a-b"},       {"../../etc/passwd", "-__-etc-passwd"},
        {"__x__", "x"},                  {"Nr. 5 (neu)", "Nr__5__neu"}, {"Ü-1", "Ü-1"},
        {"", ""},                        {"...", ""},
        {QString::fromUcs4(U"\U00020000-1\U0001F600x"), QString::fromUcs4(U"\U00020000-1_x")},
    };
    for (const auto& [number, name] : cases) {
        EXPECT_EQ(KoSITValidator::_invoice_name(number), name) << number.toStdString();
    }
}

}  // namespace
}  // namespace tabulon
