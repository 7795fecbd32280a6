/*
 * Takes one invoice from workbook to delivered files: read, rule check, UBL generation,
 * validation, optional ZUGFeRD PDF, saving and optional e-mail, with progress reported along the
 * way. The constructor builds each stage once from the company config and the mapping, and it
 * chooses the validator and whether an e-mail sender exists; process then runs the stages for each
 * workbook. A failure in reading, UBL generation, the PDF or saving ends the run with result.error
 * and success false. A validator that cannot run, or a mail that does not go out, only adds notes.
 * Validity decides between final delivery and the review folder.
 */
#include "pipeline/tabulon_pipeline.h"

#include "excel_reader/mapping_form.h"
#include "invoice_parser/config_paths.h"
#include "platform/keychain_credential_store.h"
#include "platform/logging.h"
#include "platform/smtp_credentials.h"
#include "validator/kosit_validator.h"
#include "validator/structural_validator.h"
#include "zugferd/facturx_attachment.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

namespace {

QString date_digits(const OptionalDate& date)
{
    // A missing date gives an empty string, so the variable still exists but is blank.
    return date ? date->toString(QStringLiteral("yyyyMMdd")) : QString();
}

// The entry named `name`; set_variable keeps each name once.
const QString* find_variable(const FilenameVariables& variables, const QString& name)
{
    for (const auto& [key, value] : variables) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

void set_variable(FilenameVariables& variables, const QString& name, const QString& value)
{
    // An existing name is overwritten in place, keeping its position; a new name is appended at
    // the end.
    for (auto& [key, existing] : variables) {
        if (key == name) {
            existing = value;
            return;
        }
    }
    variables.emplace_back(name, value);
}

CompanyConfig load_config(const QString& config_path)
{
    // Each listed path is passed through beside_config together with the folder of the config
    // file.
    CompanyConfig config = CompanyConfig::load(config_path);
    const QDir folder = QFileInfo(config_path).absoluteDir();
    for (QString* path : {&config.output.directory, &config.output.archive_directory, &config.briefpapier_path,
                          &config.validator.jar_path, &config.validator.scenario_file,
                          &config.validator.report_directory}) {
        *path = beside_config(folder, *path);
    }
    return config;
}

}  // namespace

// reader_, rule_check_, zugferd_ and validator_ are built from config_ and mapping_, which
// therefore must be initialised before them.
TabulonPipeline::TabulonPipeline(const QString& config_path, const QString& mapping_path,
                                 PipelineOptions options)
    : config_(load_config(config_path))
    , mapping_(ExcelMapping::load(mapping_path))
    , reader_(mapping_, config_.seller)
    , rule_check_(FieldSources(mapping_))
    , zugferd_(config_.briefpapier_path, config_.pdf.page_source)
    , validator_(_make_validator(config_.validator))
{
    file_delivery_.emplace(config_.output.directory, config_.output.archive_directory,
                           config_.output.filename_pattern);
    email_ = _make_email(config_.email, options);
    // The format names are matched exactly; without "zugferd" no PDF is generated, and without
    // "xrechnung_xml" no XML file is saved.
    zugferd_enabled_ = config_.output.formats.contains(QStringLiteral("zugferd"));
    xrechnung_enabled_ = config_.output.formats.contains(QStringLiteral("xrechnung_xml"));
}

std::unique_ptr<XmlValidator> TabulonPipeline::_make_validator(const ValidatorConfig& settings)
{
    // KoSIT is used only when it is enabled and both the jar and the scenario paths are set and
    // exist; otherwise the structural validator is returned, without a log message.
    if (settings.enabled && !settings.jar_path.isEmpty() && !settings.scenario_file.isEmpty()
        && QFileInfo::exists(settings.jar_path) && QFileInfo::exists(settings.scenario_file)) {
        std::optional<QString> report_directory;
        // An empty report directory is passed on as none.
        if (!settings.report_directory.isEmpty())
            report_directory = settings.report_directory;
        auto validator = std::make_unique<KoSITValidator>(settings.jar_path, settings.scenario_file,
                                                          settings.java_path, report_directory, true);
        qCInfo(lc_pipeline).noquote() << QStringLiteral("KoSIT-Validator aktiv: %1").arg(settings.jar_path);
        return validator;
    }
    return std::make_unique<StructuralValidator>();
}

std::unique_ptr<EmailDelivery> TabulonPipeline::_make_email(const EmailConfig& settings,
                                                            const PipelineOptions& options)
{
    // No sender when mail is disabled or no host is set; _send turns the missing sender into a
    // message for the user.
    if (!settings.enabled || settings.smtp_host.isEmpty())
        return nullptr;
    const int port = settings.smtp_port();
    QString password;
    // A password given in the options wins. Otherwise it is resolved through the options'
    // credential store, or through a keychain store created here when none is given.
    if (options.smtp_password) {
        password = *options.smtp_password;
    } else {
        std::shared_ptr<CredentialStore> store = options.credential_store;
        if (!store)
            store = std::make_shared<KeychainCredentialStore>();
        password = resolve_smtp_password(*store, settings.smtp_host, settings.smtp_user, settings.smtp_password);
    }
    return std::make_unique<EmailDelivery>(settings.smtp_host, port, settings.smtp_user, password,
                                           settings.from_address, QString(), settings.subject_template,
                                           settings.body_template, settings.use_tls, options.smtp);
}

InvoiceSyntaxes TabulonPipeline::written_syntaxes() const
{
    InvoiceSyntaxes syntaxes;
    // ZUGFeRD output carries CII and XRechnung output carries UBL, so the rule check judges only
    // the syntaxes that are written.
    syntaxes.setFlag(InvoiceSyntax::Cii, zugferd_enabled_);
    syntaxes.setFlag(InvoiceSyntax::Ubl, xrechnung_enabled_);
    return syntaxes;
}

void TabulonPipeline::_report(const ProgressCallback& progress, const QString& step, int percent) const
{
    // The percentage is padded to three characters, so "[ 10%]" lines up with "[100%]" in the log.
    qCInfo(lc_pipeline).noquote()
        << QStringLiteral("[%1%] %2").arg(QString::number(percent).rightJustified(3), step);
    if (progress)
        progress(step, percent);
}

FilenameVariables TabulonPipeline::_invoice_filename_vars(const Invoice& invoice) const
{
    FilenameVariables variables{
        {QStringLiteral("invoice_number"), invoice.invoice_number},
        {QStringLiteral("invoice_date"), date_digits(invoice.invoice_date)},
        {QStringLiteral("delivery_date"), date_digits(invoice.delivery_date)},
        {QStringLiteral("due_date"), date_digits(invoice.due_date)},
        {QStringLiteral("order_reference"), invoice.order_reference},
        {QStringLiteral("payment_terms"), invoice.payment_terms},
        {QStringLiteral("currency"), invoice.currency},
        {QStringLiteral("buyer_id"), invoice.buyer.id},
        {QStringLiteral("buyer_name"), invoice.buyer.name},
        {QStringLiteral("buyer_street"), invoice.buyer.street},
        {QStringLiteral("buyer_postcode"), invoice.buyer.postcode},
        {QStringLiteral("buyer_city"), invoice.buyer.city},
        {QStringLiteral("buyer_country"), invoice.buyer.country},
        {QStringLiteral("buyer_email"), invoice.buyer.email},
        {QStringLiteral("buyer_tax_id"), invoice.buyer.tax_id},
        {QStringLiteral("seller_name"), invoice.seller.name},
        {QStringLiteral("seller_city"), invoice.seller.city},
        {QStringLiteral("seller_postcode"), invoice.seller.postcode},
        {QStringLiteral("net_total"), invoice.net_total.to_string()},
        {QStringLiteral("gross_total"), invoice.gross_total.to_string()},
    };
    // A workbook name or cell address stands for the field it is mapped to, so a pattern can
    // use the names the user knows from the workbook. Each alias sees the ones before it.
    const MappingEntries& aliases = mapping_.has_named_ranges_key ? mapping_.named_ranges : mapping_.fields;
    // For example, a mapping that maps buyer_email to "Kunde_Mail" adds a variable "Kunde_Mail"
    // with the buyer's e-mail. The value is copied before set_variable because emplace_back may
    // reallocate the vector and invalidate `value`. Fields that are not among the variables are
    // skipped.
    for (const auto& [field, alias] : aliases) {
        if (alias.isEmpty())
            continue;
        if (const QString* value = find_variable(variables, field))
            set_variable(variables, alias, QString(*value));
    }
    return variables;
}

PipelineResult TabulonPipeline::process(const QString& workbook_path, const ProgressCallback& progress,
                                        const std::optional<QString>& sheet_name)
{
    PipelineResult result;
    std::optional<QString> caller_sheet;
    // An empty sheet name is treated as none, leaving the choice of sheet to the reader.
    if (sheet_name && !sheet_name->isEmpty())
        caller_sheet = sheet_name;

    _report(progress, QStringLiteral("Excel-Datei lesen …"), 10);
    Invoice invoice;
    try {
        invoice = reader_.read(workbook_path, caller_sheet);
    } catch (const std::exception& error) {
        log_exception(lc_pipeline(), QStringLiteral("Excel-Lesefehler"), error);
        result.error = QStringLiteral("Excel konnte nicht gelesen werden:\n") + QString::fromUtf8(error.what());
        return result;
    }
    // The rule check's errors and hints go into the result before any generation, so they are
    // reported even when a later stage fails.
    RuleVerdict verdict = rule_check_.verdict(invoice, written_syntaxes());
    result.errors = verdict.errors;
    result.warnings = verdict.hints;

    _report(progress, QStringLiteral("XRechnung XML erzeugen …"), 30);
    QByteArray ubl;
    try {
        // UBL is always generated, even when only ZUGFeRD is written, because it is what the
        // validator checks.
        ubl = xrechnung_.generate(invoice);
    } catch (const std::exception& error) {
        log_exception(lc_pipeline(), QStringLiteral("XRechnung-Generierung fehlgeschlagen"), error);
        result.error = QStringLiteral("XRechnung-XML-Fehler:\n") + QString::fromUtf8(error.what());
        return result;
    }

    _report(progress, QStringLiteral("Validierung …"), 50);
    try {
        const ValidationResult validation = validator_->validate_xml(ubl, invoice.invoice_number);
        if (!validation.valid) {
            qCWarning(lc_pipeline).noquote()
                << QStringLiteral("Validierungsprobleme: %1").arg(validation.errors.join(QStringLiteral("; ")));
            // What the validator rejects makes the XML file invalid; a run without that file
            // hands the same invoice over as CII, so the finding holds there too.
            result.errors << validation.errors;
        }
    } catch (const std::exception& error) {
        qCWarning(lc_pipeline).noquote()
            << QStringLiteral("Validator nicht verfügbar (nicht kritisch): %1").arg(QString::fromUtf8(error.what()));
        result.warnings << QStringLiteral("Die XRechnung konnte nicht validiert werden (%1) – sie wurde trotzdem "
                                          "erstellt; Validator unter Einstellungen prüfen.")
                               .arg(QString::fromUtf8(error.what()));
    }
    // Validity comes from the rule check's errors plus the validator's findings; a validator that
    // threw leaves only a hint, so the invoice stays valid if the rules pass.
    result.valid = result.errors.isEmpty();

    std::optional<QByteArray> pdf;
    if (zugferd_enabled_) {
        _report(progress, QStringLiteral("ZUGFeRD-PDF erzeugen …"), 65);
        try {
            // The sheet the values came from, never the whole workbook: another sheet may hold
            // what the customer must not see (purchase prices, calculations).
            pdf = zugferd_.generate(invoice, workbook_path, invoice.source_sheet, &result.warnings);
            // A PDF without the embedded XML is still saved; the run only adds a hint.
            if (!has_facturx_attachment(*pdf)) {
                result.warnings << QStringLiteral(
                    "Die Rechnungsdaten (XML) konnten nicht in das PDF eingebettet werden – das PDF ist keine "
                    "ZUGFeRD-eRechnung; Einzelheiten stehen im Protokoll.");
            }
        } catch (const std::exception& error) {
            log_exception(lc_pipeline(), QStringLiteral("ZUGFeRD-PDF-Generierung fehlgeschlagen"), error);
            result.error = QStringLiteral("PDF-Fehler:\n") + QString::fromUtf8(error.what());
            return result;
        }
    }
    std::optional<QByteArray> xml;
    // Without XRechnung output, the UBL served only for validation and is not saved.
    if (xrechnung_enabled_)
        xml = ubl;

    _report(progress, QStringLiteral("Dateien speichern …"), 80);
    DeliveredFiles delivered;
    try {
        const FilenameVariables variables = _invoice_filename_vars(invoice);
        if (result.valid) {
            delivered = file_delivery_->deliver(invoice.invoice_number, invoice.invoice_date, pdf, xml, variables);
        } else {
            qCWarning(lc_pipeline).noquote()
                << QStringLiteral("Rechnung nicht gültig – nur zur Prüfung gespeichert, nicht archiviert.");
            delivered = file_delivery_->deliver_for_review(invoice.invoice_number, invoice.invoice_date, pdf, xml,
                                                           variables);
        }
        // Paths are sorted by extension; if several files share one, the last one is kept.
        for (const QString& path : delivered.paths) {
            if (path.endsWith(QStringLiteral(".pdf")))
                result.pdf_path = path;
            else if (path.endsWith(QStringLiteral(".xml")))
                result.xml_path = path;
        }
    } catch (const std::exception& error) {
        log_exception(lc_pipeline(), QStringLiteral("Speicher-Fehler"), error);
        result.error = QStringLiteral("Fehler beim Speichern:\n") + QString::fromUtf8(error.what());
        return result;
    }
    // The saving notes come after all the earlier hints.
    result.warnings << delivered.notes;

    // Mail is attempted only when the config enables it; an enabled config without a sender makes
    // _send report the missing server.
    if (config_.email.enabled) {
        result.email_problem = _send(invoice, pdf, xml, delivered.base_name, result.valid, progress);
    }

    _report(progress, QStringLiteral("Fertig!"), 100);
    // success is set only here, after every stage has passed.
    result.success = true;
    return result;
}

std::optional<QString> TabulonPipeline::_send(const Invoice& invoice, const std::optional<QByteArray>& pdf,
                                               const std::optional<QByteArray>& xml, const QString& base_name,
                                               bool valid, const ProgressCallback& progress)
{
    // The missing server is reported before invalidity and a missing recipient, and progress
    // reaches 92 only when a sender exists.
    if (!email_) {
        return QStringLiteral("Kein SMTP-Server eingetragen – unter %1 eintragen.")
            .arg(QStringLiteral("Einstellungen › E-Mail › SMTP-Server"));
    }
    _report(progress, QStringLiteral("E-Mail senden …"), 92);
    if (!valid) {
        qCWarning(lc_pipeline).noquote() << QStringLiteral("Rechnung nicht gültig – kein E-Mail-Versand.");
        return QStringLiteral("Die Rechnung ist nicht gültig und wird erst nach der Korrektur versendet.");
    }
    // The buyer's address wins; the configured to_addr is only the fallback.
    const QString recipient = invoice.buyer.email.isEmpty() ? config_.email.to_addr : invoice.buyer.email;
    if (recipient.isEmpty()) {
        qCWarning(lc_pipeline).noquote() << QStringLiteral("Kein E-Mail-Empfänger – Versand übersprungen.");
        return QStringLiteral("Kein Empfänger – die E-Mail-Adresse des Kunden fehlt (%1).")
            .arg(mapping_field_name(u"buyer_email"));
    }
    // The recipient is set on the shared sender for each run, replacing the one from the run
    // before.
    email_->set_recipient(recipient);
    const QString date_text =
        invoice.invoice_date ? invoice.invoice_date->toString(QStringLiteral("dd.MM.yyyy")) : QString();
    // The attachments carry the names the files were saved under, "_2" included.
    if (!email_->deliver(invoice.invoice_number, date_text, pdf, xml, base_name)) {
        return QStringLiteral("E-Mail-Versand fehlgeschlagen – Rechnung wurde lokal gespeichert. Grund: %1")
            .arg(email_->failure());
    }
    return std::nullopt;
}

}  // namespace tabulon
