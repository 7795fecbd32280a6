#pragma once

#include "platform/credential_store.h"

#include <QString>

#include <optional>

namespace tabulon {

// The SMTP credential entry: service SMTP_CREDENTIAL_SERVICE, account
// "<user name>@<server name in lower case>". Profiles with the same server and user share it.
inline constexpr char SMTP_CREDENTIAL_SERVICE[] = "Tabulon SMTP";

QString smtp_credential_account(const QString& smtp_host, const QString& smtp_user);

// The entry's password; none when there is no entry. Throws CredentialStoreError when the
// store cannot be reached.
std::optional<QString> read_smtp_password(CredentialStore& store, const QString& smtp_host,
                                          const QString& smtp_user);

// Stores the password in the entry; an empty password removes the entry.
// Throws CredentialStoreError.
void store_smtp_password(CredentialStore& store, const QString& smtp_host,
                         const QString& smtp_user, const QString& password);

// Removes the entry; a missing entry is no error. Throws CredentialStoreError.
void remove_smtp_password(CredentialStore& store, const QString& smtp_host,
                          const QString& smtp_user);

// The password the e-mail stage uses: the entry's, else `email.smtp_password` of a file
// written by an earlier version, else empty. A store that cannot be reached counts as having
// no entry (logged at WARNING); never throws.
QString resolve_smtp_password(CredentialStore& store, const QString& smtp_host,
                              const QString& smtp_user, const QString& config_password);

}  // namespace tabulon
