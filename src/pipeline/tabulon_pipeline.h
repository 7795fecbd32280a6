#pragma once

#include "delivery/email_delivery.h"
#include "delivery/file_delivery.h"
#include "excel_reader/excel_mapping.h"
#include "excel_reader/excel_reader.h"
#include "invoice_parser/company_config.h"
#include "pipeline/pipeline_result.h"
#include "platform/credential_store.h"
#include "rule_check/rule_check.h"
#include "validator/xml_validator.h"
#include "xrechnung/xrechnung_generator.h"
#include "zugferd/zugferd_generator.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tabulon {

// Called before each step with the step's text and its percent, on the thread that runs
// `process`. It must only hand both over to its own thread.
using ProgressCallback = std::function<void(const QString& step, int percent)>;

// Settings that do not come from a company's files.
struct PipelineOptions {
    // Passed to the e-mail stage (certificate authorities, time limit).
    SmtpOptions smtp;
    // Where the SMTP password is looked up; none: the operating system's credential store.
    std::shared_ptr<CredentialStore> credential_store;
    // The SMTP password when the caller has already looked it up; the credential store is then
    // not asked. The desktop program sets it, because the store answers only on the GUI thread
    // and a worker must never wait for that.
    std::optional<QString> smtp_password;
};

// Turns one invoice workbook into the e-invoice files of one company: read, UBL XML, validation,
// ZUGFeRD PDF, saving and archiving, e-mail. Built from the company's config.yaml and
// excel_mapping.yaml for one run, then dropped.
class TabulonPipeline
{
public:
    // Reads both files and builds every stage. Lets every error through: ConfigError for a
    // missing or unparsable file or a bad smtp_port (only when the e-mail stage is built),
    // FileDeliveryError when the output or archive folder cannot be created. Sets the
    // process-wide letterhead of the PDF stage to this company's (or none).
    TabulonPipeline(const QString& config_path, const QString& mapping_path,
                    PipelineOptions options = PipelineOptions());

    // Runs the stages in order and never raises for a failure of reading, XML or PDF
    // generation or saving: those end the run with `error` set. An empty sheet name counts as
    // none. An error the e-mail stage does not turn into a false result passes through.
    PipelineResult process(const QString& workbook_path, const ProgressCallback& progress = {},
                           const std::optional<QString>& sheet_name = std::nullopt);

    // The file-name variables of a finished invoice, followed by the aliases that the mapping
    // gives them (named_ranges when the file has that key, else fields), in file order.
    FilenameVariables _invoice_filename_vars(const Invoice& invoice) const;

    bool has_email_stage() const { return email_ != nullptr; }
    const XmlValidator& validator() const { return *validator_; }

private:
    static std::unique_ptr<XmlValidator> _make_validator(const ValidatorConfig& settings);
    static std::unique_ptr<EmailDelivery> _make_email(const EmailConfig& settings,
                                                      const PipelineOptions& options);
    void _report(const ProgressCallback& progress, const QString& step, int percent) const;
    // Sends the saved files when the invoice is valid; gives back why no e-mail went out.
    std::optional<QString> _send(const Invoice& invoice, const std::optional<QByteArray>& pdf,
                                 const std::optional<QByteArray>& xml, const QString& base_name, bool valid,
                                 const ProgressCallback& progress);
    // The syntaxes written by this run, the ones the rule check holds the invoice against.
    InvoiceSyntaxes written_syntaxes() const;

    CompanyConfig config_;
    ExcelMapping mapping_;
    ExcelReader reader_;
    RuleCheck rule_check_;
    XRechnungGenerator xrechnung_;
    ZUGFeRDGenerator zugferd_;
    std::unique_ptr<XmlValidator> validator_;
    // Built as the last stage that may fail.
    std::optional<FileDelivery> file_delivery_;
    std::unique_ptr<EmailDelivery> email_;
    bool zugferd_enabled_ = false;
    bool xrechnung_enabled_ = false;
};

}  // namespace tabulon
