#pragma once

#include "platform/credential_store.h"

#include <QStringList>

namespace tabulon {

// SMTP user names that shipped configuration templates carry as examples, in lower case.
extern const QStringList SHIPPED_SMTP_USERS;

class CompanyStore;

// Removes example SMTP credentials from the legacy configuration and every company's
// config.yaml of `store`: a file whose email.smtp_user (trimmed, any case) is a shipped example gets e-mail
// switched off and server, user, password and sender emptied, keeping the file's key order; for a
// company's file the SMTP credential entry of that server and user is removed from
// `credentials`. A file that cannot be cleaned is logged and left as it was. Returns how many
// files were cleaned.
int _scrub_shipped_credentials(const CompanyStore& store, CredentialStore& credentials);

}  // namespace tabulon
