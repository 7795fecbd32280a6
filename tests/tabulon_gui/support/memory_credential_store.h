#pragma once

#include "platform/credential_store.h"

#include <QMap>
#include <QString>

namespace tabulon::test {

// A credential store in memory that counts its reads, for tests that check what the window looks
// up and when. (The real store is tested against the Secret Service in the platform tests.)
class MemoryCredentialStore : public CredentialStore
{
public:
    std::optional<QString> read_password(const QString& service, const QString& account) override
    {
        ++reads;
        const auto found = entries.constFind(service + u'|' + account);
        if (found == entries.constEnd())
            return std::nullopt;
        return *found;
    }
    void write_password(const QString& service, const QString& account, const QString& password) override
    {
        entries.insert(service + u'|' + account, password);
    }
    void delete_password(const QString& service, const QString& account) override
    {
        entries.remove(service + u'|' + account);
    }

    // "service|account" → password.
    QMap<QString, QString> entries;
    int reads = 0;
};

}  // namespace tabulon::test
