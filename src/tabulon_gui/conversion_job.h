#pragma once

#include "platform/credential_store.h"

#include <QString>

#include <optional>

namespace tabulon {

// Everything one conversion needs, fixed on the GUI thread when the run starts, so that a company
// switch or a changed field during the run does not reach it and the worker never has to ask the
// GUI thread for anything.
struct ConversionJob {
    QString workbook_path;
    // None: the pipeline chooses the sheet by itself.
    std::optional<QString> sheet_name;
    QString config_path;
    QString mapping_path;
    // The SMTP password, looked up before the run when the configuration sends e-mail; none when
    // it does not (the pipeline then builds no e-mail stage).
    std::optional<QString> smtp_password;

    // The job for the given inputs, with the SMTP password looked up in `credentials` (else the
    // old config.yaml's own) when the configuration enables e-mail with a server. Must run on
    // the GUI thread: the credential store answers there.
    static ConversionJob prepare(const QString& workbook_path, const QString& sheet_name,
                                 const QString& config_path, const QString& mapping_path,
                                 CredentialStore& credentials);
};

}  // namespace tabulon
