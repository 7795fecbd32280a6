#pragma once

#include "platform/credential_store.h"

#include <chrono>

namespace tabulon {

// The credential store of the operating system through QtKeychain. Never falls back to
// QtKeychain's plain-text file. Each call waits for the store in a local event loop on the
// application's main thread; called from another thread, it waits for the main thread, whose
// event loop must then be running. A store that does not answer within the limit counts as
// unreachable.
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(std::chrono::milliseconds timeout = std::chrono::seconds(60));

    std::optional<QString> read_password(const QString& service, const QString& account) override;
    void write_password(const QString& service, const QString& account,
                        const QString& password) override;
    void delete_password(const QString& service, const QString& account) override;

private:
    std::optional<QString> _read(const QString& service, const QString& account) const;
    void _write(const QString& service, const QString& account, const QString& password) const;
    void _delete(const QString& service, const QString& account) const;

    std::chrono::milliseconds timeout_;
};

}  // namespace tabulon
