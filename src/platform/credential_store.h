#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace tabulon {

// A store that could not be reached, or a read, write or removal it refused; the text is German.
class CredentialStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The operating system's store for secrets (Windows Credential Manager, macOS Keychain,
// Secret Service on Linux). Entries are found by service and account name.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // The stored secret; none when there is no entry. Throws CredentialStoreError when the store
    // cannot be reached (locked, no answer, no service): that is not "no entry", and a caller
    // that would remove or replace the entry must know the difference.
    virtual std::optional<QString> read_password(const QString& service, const QString& account) = 0;
    // Creates or replaces the entry. Throws CredentialStoreError.
    virtual void write_password(const QString& service, const QString& account,
                                const QString& password) = 0;
    // Removes the entry; a missing entry is no error. Throws CredentialStoreError.
    virtual void delete_password(const QString& service, const QString& account) = 0;
};

}  // namespace tabulon
