// The headless command, for scripts and for an Excel add-in:
//
//   tabulon-convert [--config FILE --mapping FILE | --company SLUG] [--sheet NAME] [--json] WORKBOOK...
//   tabulon-convert --inspect WORKBOOK
//   tabulon-convert --propose-mapping WORKBOOK
//   tabulon-convert --read FILE...
//   tabulon-convert --render FILE --out PDF
//
// The first form runs one pipeline per workbook on the main thread (the credential store
// answers there) and prints each result; the log goes to standard error. Without --config and
// --mapping it converts for a company of the profile store: the one named by --company, else
// the active one. The second form prints what Tabulon reads out of a workbook, as JSON, for
// people writing a mapping. The third prints the excel_mapping.yaml Tabulon proposes for a
// workbook, with the reason of each entry as a comment. --read prints each received e-invoice
// (XRechnung, ZUGFeRD) as one JSON line: the invoice as read and its check; --render writes it as
// a readable page.
#include "einvoice_reader/einvoice_error.h"
#include "einvoice_reader/einvoice_reader.h"
#include "einvoice_reader/received_check.h"
#include "einvoice_reader/received_json.h"
#include "einvoice_reader/received_page.h"
#include "excel_reader/mapping_proposer.h"
#include "pipeline/tabulon_pipeline.h"
#include "platform/allocator_tuning.h"
#include "platform/config_error.h"
#include "platform/keychain_credential_store.h"
#include "platform/logging.h"
#include "platform/whole_file.h"
#include "workbook/workbook_error.h"
#include "workbook/workbook_inspection.h"
#include "tabulon_gui/profiles/command_company.h"
#include "tabulon_gui/profiles/company_store.h"
#include "tabulon_gui/profiles/store_locations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>

#include <cstdio>

namespace {

// The exit codes rank failure (1) above an invalid invoice (3). The conversion loop and --read
// only set 3 while the status is still 0, so an unreadable or failed file is never downgraded by a
// later invalid one. 2 comes only from the usage checks in main.
constexpr int EXIT_ALL_DONE = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// Every workbook was converted, but some invoice breaks the rules: its files lie in "Zu prüfen".
constexpr int EXIT_SOME_INVALID = 3;

// Adds the newline, encodes as UTF-8 and writes the raw bytes. The flush after every line lets a
// script reading the pipe see each result as soon as it is printed, not when a buffer fills.
void _print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The message comes first and the full help text follows, both on standard error. The return value
// lets main hand the code straight back as `return _usage_error(...)`.
int _usage_error(const QCommandLineParser& parser, const QString& message)
{
    _print(stderr, message);
    _print(stderr, parser.helpText());
    return EXIT_USAGE;
}

// The inspection JSON is written exactly as returned, with no newline added. Only WorkbookError is
// turned into exit code 1; any other exception is not caught here.
int _inspect(const QString& workbook)
{
    try {
        const std::string json = tabulon::inspect_workbook(workbook);
        std::fwrite(json.data(), 1, json.size(), stdout);
        return EXIT_ALL_DONE;
    } catch (const tabulon::WorkbookError& error) {
        _print(stderr, error.message());
        return EXIT_SOME_FAILED;
    }
}

// One JSON line per file; the exit code says whether any was unreadable or breaks a rule.
int _read_received(const QStringList& files)
{
    // A refused file forces 1 unconditionally, while an invalid verdict only moves 0 to 3. For
    // files "ok, invalid, refused" the result is 0 → 3 → 1, so the exit code is 1.
    int status = EXIT_ALL_DONE;
    for (const QString& file : files) {
        QJsonObject json;
        try {
            // Reading, checking and JSON building happen in that order, so a file that cannot be
            // read never reaches the check.
            const tabulon::ReceivedInvoice received = tabulon::EInvoiceReader::read_file(file);
            const tabulon::ReceivedVerdict verdict = tabulon::ReceivedCheck::check(received);
            json = tabulon::received_to_json(file, received, verdict);
            if (!verdict.valid && status == EXIT_ALL_DONE)
                status = EXIT_SOME_INVALID;
        } catch (const tabulon::EInvoiceError& error) {
            // A refused file still produces a JSON line, carrying the reader's message. The output
            // therefore has exactly one line per input file, in argument order.
            json = tabulon::refusal_to_json(file, QString::fromUtf8(error.what()));
            status = EXIT_SOME_FAILED;
        }
        // Compact JSON has no line breaks, and _print adds one newline, so each file becomes
        // exactly one line of output.
        _print(stdout, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    }
    return status;
}

int _render_received(const QString& file, const QString& pdf)
{
    try {
        // The invoice is read and drawn before write_whole_file runs, so a file that cannot be
        // read leaves the target PDF untouched. Catching std::exception covers reading, drawing
        // and writing alike; each ends with its message and exit code 1.
        tabulon::write_whole_file(pdf, tabulon::received_page_pdf(tabulon::EInvoiceReader::read_file(file)));
        return EXIT_ALL_DONE;
    } catch (const std::exception& error) {
        _print(stderr, QString::fromUtf8(error.what()));
        return EXIT_SOME_FAILED;
    }
}

// The config and mapping of the company profile `slug` (or the active one), after the store's
// start-up. Prints the reason and gives nothing when there is no usable company.
std::optional<tabulon::CompanyPaths> _company_paths(const std::optional<QString>& slug)
{
    try {
        // The profile store is found relative to the directory of the executable, not the current
        // working directory.
        tabulon::CompanyStore store(tabulon::locate_store(QCoreApplication::applicationDirPath()));
        tabulon::KeychainCredentialStore credentials;
        // Picks the company named by `slug`, or the active one when `slug` is empty. Any
        // ConfigError raised while opening the store or choosing the company ends in the catch
        // below.
        tabulon::CompanyPaths paths = tabulon::init_company_for_command(store, credentials, slug);
        // Only the mapping file's existence is checked here. Without it the conversion has nothing
        // to read the workbook by, so the standard hint is printed instead.
        if (!QFileInfo::exists(paths.mapping)) {
            _print(stderr, tabulon::NO_MAPPING_TEXT);
            return std::nullopt;
        }
        return paths;
    } catch (const tabulon::ConfigError& error) {
        _print(stderr, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

tabulon::PipelineResult _convert(const QString& workbook, const QString& config, const QString& mapping,
                                 const std::optional<QString>& sheet, const tabulon::PipelineOptions& options)
{
    // As the window does: a pipeline that cannot be built, or an error the pipeline does not
    // turn into a result itself, becomes a failed result carrying the error's text.
    try {
        // Building the pipeline can throw just as processing can. Both land in the one catch, so a
        // bad config and a broken workbook are reported the same way.
        tabulon::TabulonPipeline pipeline(config, mapping, options);
        return pipeline.process(workbook, {}, sheet);
    } catch (const std::exception& error) {
        tabulon::log_exception(tabulon::lc_pipeline(), QStringLiteral("Pipeline-Fehler"), error);
        // The failed result carries only the exception's text. It goes back to the caller's loop,
        // so the remaining workbooks are still converted.
        tabulon::PipelineResult failed;
        failed.error = QString::fromUtf8(error.what());
        return failed;
    }
}

int _propose_mapping(const QString& workbook)
{
    try {
        // Like --inspect, the proposed YAML, with its reasons as comments, is written to standard
        // output as produced. A WorkbookError gives exit code 1.
        const QByteArray text = tabulon::MappingProposer::propose_for(workbook).to_commented_yaml().toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return EXIT_ALL_DONE;
    } catch (const tabulon::WorkbookError& error) {
        _print(stderr, error.message());
        return EXIT_SOME_FAILED;
    }
}

// With --json every workbook gets one compact JSON line, successful or not. Otherwise the line
// starts with the workbook's path and shows either the report or the error text. Both go to
// standard output; only the log is on standard error.
void _print_result(const QString& workbook, const tabulon::PipelineResult& result, bool json)
{
    if (json) {
        _print(stdout, QString::fromUtf8(QJsonDocument(result.to_json(workbook)).toJson(QJsonDocument::Compact)));
    } else if (result.success) {
        _print(stdout, workbook + QStringLiteral(": ") + result.report_text());
    } else {
        _print(stdout, workbook + QStringLiteral(": Fehler bei der Erstellung:\n") + result.error_text());
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    tabulon::tune_allocator();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tabulon-convert"));
    tabulon::setup_logging();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Erzeugt aus Excel-Rechnungen eRechnungen (ZUGFeRD-PDF, XRechnung-XML)."));
    const QCommandLineOption config_option(QStringLiteral("config"), QStringLiteral("config.yaml der Firma"),
                                           QStringLiteral("DATEI"));
    const QCommandLineOption mapping_option(QStringLiteral("mapping"), QStringLiteral("excel_mapping.yaml der Firma"),
                                            QStringLiteral("DATEI"));
    const QCommandLineOption company_option(QStringLiteral("company"),
                                            QStringLiteral("Kurzname der Firma (ohne --config/--mapping: die aktive Firma)"),
                                            QStringLiteral("SLUG"));
    const QCommandLineOption sheet_option(QStringLiteral("sheet"), QStringLiteral("zu lesendes Tabellenblatt"),
                                          QStringLiteral("NAME"));
    const QCommandLineOption json_option(QStringLiteral("json"),
                                         QStringLiteral("je Arbeitsmappe eine JSON-Zeile auf der Standardausgabe"));
    // --smtp-ca-file is not counted in `converting`, so the --read, --render, --inspect and
    // --propose-mapping forms accept it and leave it unused.
    const QCommandLineOption ca_option(
        QStringLiteral("smtp-ca-file"),
        QStringLiteral("Zertifizierungsstellen (PEM), denen beim SMTP-Server statt denen des Systems vertraut wird"),
        QStringLiteral("DATEI"));
    const QCommandLineOption inspect_option(QStringLiteral("inspect"),
                                            QStringLiteral("zeigt als JSON, was Tabulon aus der Arbeitsmappe liest"));
    const QCommandLineOption propose_option(
        QStringLiteral("propose-mapping"),
        QStringLiteral("schlägt eine excel_mapping.yaml für die Arbeitsmappe vor (mit Begründungen als Kommentar)"));
    const QCommandLineOption read_option(QStringLiteral("read"),
                                         QStringLiteral("liest empfangene E-Rechnungen (XRechnung-XML, ZUGFeRD-PDF) und "
                                                        "gibt je Datei eine JSON-Zeile mit Prüfergebnis aus"));
    const QCommandLineOption render_option(QStringLiteral("render"),
                                           QStringLiteral("zeichnet eine empfangene E-Rechnung als lesbare PDF (mit --out)"),
                                           QStringLiteral("DATEI"));
    const QCommandLineOption out_option(QStringLiteral("out"), QStringLiteral("Zieldatei für --render"),
                                        QStringLiteral("PDF"));
    // The help option is kept so it can be tested after parsing, instead of letting the parser
    // print it itself.
    const QCommandLineOption help_option = parser.addHelpOption();
    parser.addOptions({config_option, mapping_option, company_option, sheet_option, json_option, ca_option, inspect_option,
                       propose_option, read_option, render_option, out_option});
    parser.addPositionalArgument(QStringLiteral("ARBEITSMAPPE"), QStringLiteral("Excel-Rechnung (.xlsx, .xlsm)"),
                                 QStringLiteral("ARBEITSMAPPE..."));

    // parse() is used rather than process(), so an unknown option or a missing value goes through
    // _usage_error and exits with 2 instead of Qt ending the program on its own.
    if (!parser.parse(QCoreApplication::arguments()))
        return _usage_error(parser, parser.errorText());
    if (parser.isSet(help_option)) {
        _print(stdout, parser.helpText());
        return EXIT_ALL_DONE;
    }
    // The positional arguments are the workbooks for converting, inspecting and proposing, and the
    // received files for --read.
    const QStringList workbooks = parser.positionalArguments();
    // Any option belonging to the conversion, inspect or propose forms counts here. It is used
    // only to refuse mixing those with --read or --render; e.g. `--read a.xml --json` is a usage
    // error.
    const bool converting = parser.isSet(config_option) || parser.isSet(mapping_option) || parser.isSet(company_option)
                            || parser.isSet(sheet_option) || parser.isSet(json_option) || parser.isSet(inspect_option)
                            || parser.isSet(propose_option);
    // The forms are tried in a fixed order: --read, --render/--out, --inspect, --propose-mapping,
    // and finally conversion. Each one rejects the options it cannot use.
    if (parser.isSet(read_option)) {
        if (workbooks.isEmpty() || converting || parser.isSet(render_option) || parser.isSet(out_option))
            return _usage_error(parser, QStringLiteral("--read erwartet eine oder mehrere Dateien und sonst nichts."));
        return _read_received(workbooks);
    }
    // Either option alone enters this branch. A lone --out is therefore a usage error and never
    // falls through to conversion.
    if (parser.isSet(render_option) || parser.isSet(out_option)) {
        // The file to draw is the value of --render, so any positional argument is refused here.
        if (!parser.isSet(render_option) || !parser.isSet(out_option) || !workbooks.isEmpty() || converting)
            return _usage_error(parser, QStringLiteral("--render erwartet genau eine Datei und --out mit der Ziel-PDF."));
        return _render_received(parser.value(render_option), parser.value(out_option));
    }
    if (parser.isSet(inspect_option)) {
        // --sheet and --json are not refused by this check, so `--inspect a.xlsx --json` passes
        // and --json has no effect.
        if (workbooks.size() != 1 || parser.isSet(config_option) || parser.isSet(mapping_option) ||
            parser.isSet(company_option))
            return _usage_error(parser, QStringLiteral("--inspect erwartet genau eine Arbeitsmappe und sonst nichts."));
        return _inspect(workbooks.first());
    }
    if (parser.isSet(propose_option)) {
        if (workbooks.size() != 1 || parser.isSet(config_option) || parser.isSet(mapping_option) ||
            parser.isSet(company_option) || parser.isSet(inspect_option))
            return _usage_error(parser, QStringLiteral("--propose-mapping erwartet genau eine Arbeitsmappe und sonst nichts."));
        return _propose_mapping(workbooks.first());
    }
    const bool own_files = parser.isSet(config_option) || parser.isSet(mapping_option);
    // Own files must come as a pair. For `--config c.yaml a.xlsx` this check fires before the
    // missing-workbook check.
    if (own_files && (!parser.isSet(config_option) || !parser.isSet(mapping_option)))
        return _usage_error(parser, QStringLiteral("--config und --mapping sind zusammen anzugeben."));
    if (own_files && parser.isSet(company_option))
        return _usage_error(parser, QStringLiteral("--company passt nicht zu --config und --mapping."));
    if (workbooks.isEmpty())
        return _usage_error(parser, QStringLiteral("Keine Arbeitsmappe angegeben."));

    QString config = parser.value(config_option);
    QString mapping = parser.value(mapping_option);
    // The profile store is consulted only when neither file was given on the command line.
    if (!own_files) {
        std::optional<QString> slug;
        if (parser.isSet(company_option))
            slug = parser.value(company_option);
        const std::optional<tabulon::CompanyPaths> company = _company_paths(slug);
        // _company_paths has already printed the reason, so the command exits with 1 and converts
        // nothing.
        if (!company)
            return EXIT_SOME_FAILED;
        config = company->config;
        mapping = company->mapping;
    }

    // An unset --sheet stays empty and is passed through as such to the pipeline.
    std::optional<QString> sheet;
    if (parser.isSet(sheet_option))
        sheet = parser.value(sheet_option);
    tabulon::PipelineOptions options;
    // value() gives an empty string when --smtp-ca-file is not set; that string is passed on
    // unchanged.
    options.smtp.ca_file = parser.value(ca_option);
    const bool json = parser.isSet(json_option);

    int status = EXIT_ALL_DONE;
    // The workbooks are converted one after another on this thread, each with a fresh pipeline.
    // One failure does not stop the rest; e.g. results "invalid, failed" give 3 and then 1, so the
    // exit code is 1.
    for (const QString& workbook : workbooks) {
        const tabulon::PipelineResult result =
            _convert(workbook, config, mapping, sheet, options);
        _print_result(workbook, result, json);
        if (!result.success)
            status = EXIT_SOME_FAILED;
        else if (!result.valid && status == EXIT_ALL_DONE)
            status = EXIT_SOME_INVALID;
    }
    return status;
}
