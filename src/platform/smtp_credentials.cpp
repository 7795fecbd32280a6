/*
 * Maps an SMTP server and user to one entry of a CredentialStore and reads, writes or deletes its
 * password there. resolve_smtp_password layers the stored password over the one from the settings
 * file and turns an unreachable store into a warning.
 */
#include "platform/smtp_credentials.h"

#include <QDebug>

namespace tabulon {

namespace {

QString service()
{
    return QString::fromLatin1(SMTP_CREDENTIAL_SERVICE);
}

}  // namespace

QString smtp_credential_account(const QString& smtp_host, const QString& smtp_user)
{
    // Server names are case-insensitive; user names may not be.
    return smtp_user + QLatin1Char('@') + smtp_host.toLower();
}

std::optional<QString> read_smtp_password(CredentialStore& store, const QString& smtp_host,
                                          const QString& smtp_user)
{
    return store.read_password(service(), smtp_credential_account(smtp_host, smtp_user));
}

void store_smtp_password(CredentialStore& store, const QString& smtp_host,
                         const QString& smtp_user, const QString& password)
{
    // An empty password deletes the entry instead of storing an empty one, so a later read finds
    // no entry.
    if (password.isEmpty())
        remove_smtp_password(store, smtp_host, smtp_user);
    else
        store.write_password(service(), smtp_credential_account(smtp_host, smtp_user), password);
}

void remove_smtp_password(CredentialStore& store, const QString& smtp_host,
                          const QString& smtp_user)
{
    store.delete_password(service(), smtp_credential_account(smtp_host, smtp_user));
}

QString resolve_smtp_password(CredentialStore& store, const QString& smtp_host,
                              const QString& smtp_user, const QString& config_password)
{
    try {
        // An existing entry wins, even one holding an empty password. The configured password is
        // used only when the store has no entry.
        return read_smtp_password(store, smtp_host, smtp_user).value_or(config_password);
    } catch (const CredentialStoreError& error) {
        qWarning().noquote() << QStringLiteral("%1 – kein gespeichertes Passwort für %2.")
                                    .arg(QString::fromUtf8(error.what()), smtp_credential_account(smtp_host, smtp_user));
        return config_password;
    }
}

}  // namespace tabulon
