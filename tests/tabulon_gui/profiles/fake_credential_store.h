/*
 * Test double for CredentialStore: reads find nothing and writes are dropped. Each delete either
 * throws CredentialStoreError while refuse is set or appends service|account to removed.
 */
#pragma once

#include "platform/credential_store.h"

#include <QString>
#include <QStringList>

namespace tabulon::test {

// Records removals; refuses them all when told to.
class FakeCredentialStore : public CredentialStore
{
public:
    std::optional<QString> read_password(const QString&, const QString&) override { return std::nullopt; }
    void write_password(const QString&, const QString&, const QString&) override {}
    void delete_password(const QString& service, const QString& account) override
    {
        if (refuse)
            throw CredentialStoreError("Anmeldedaten-Speicher gesperrt");
        removed << service + QLatin1Char('|') + account;
    }

    bool refuse = false;
    QStringList removed;
};

}  // namespace tabulon::test
