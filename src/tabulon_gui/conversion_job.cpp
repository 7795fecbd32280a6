#include "tabulon_gui/conversion_job.h"

#include "invoice_parser/company_config.h"
#include "platform/smtp_credentials.h"

namespace tabulon {

ConversionJob ConversionJob::prepare(const QString& workbook_path, const QString& sheet_name,
                                     const QString& config_path, const QString& mapping_path,
                                     CredentialStore& credentials)
{
    ConversionJob job{workbook_path, std::nullopt, config_path, mapping_path, std::nullopt};
    if (!sheet_name.isEmpty())
        job.sheet_name = sheet_name;
    // A broken file is reported by the pipeline on the worker, like every other run failure.
    const EmailConfig email = CompanyConfig::load_or_empty(config_path).email;
    if (email.enabled && !email.smtp_host.isEmpty())
        job.smtp_password =
            resolve_smtp_password(credentials, email.smtp_host, email.smtp_user, email.smtp_password);
    return job;
}

}  // namespace tabulon
