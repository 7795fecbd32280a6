#pragma once

#include "platform/credential_store.h"

#include <QEventLoop>
#include <QMap>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

namespace tabulon::test {

// A credential store in memory that counts its reads, for tests that check what the window looks
// up and when. It can be unreachable, and it can answer late: like a locked keyring waiting for
// its user, it runs the event loop while `while_answering` (run once, by the next call) acts on
// the program. (The real store is tested against the Secret Service in the platform tests.)
class MemoryCredentialStore : public CredentialStore
{
public:
    std::optional<QString> read_password(const QString& service, const QString& account) override
    {
        ++reads;
        answer_late();
        if (!reachable)
            throw CredentialStoreError("Anmeldedaten-Speicher nicht erreichbar (gesperrt)");
        const auto found = entries.constFind(service + u'|' + account);
        if (found == entries.constEnd())
            return std::nullopt;
        return *found;
    }
    void write_password(const QString& service, const QString& account, const QString& password) override
    {
        ++writes;
        answer_late();
        if (!reachable)
            throw CredentialStoreError("Anmeldedaten-Speicher nicht erreichbar (gesperrt)");
        entries.insert(service + u'|' + account, password);
    }
    void delete_password(const QString& service, const QString& account) override
    {
        answer_late();
        if (!reachable)
            throw CredentialStoreError("Anmeldedaten-Speicher nicht erreichbar (gesperrt)");
        entries.remove(service + u'|' + account);
    }

    // "service|account" → password.
    QMap<QString, QString> entries;
    int reads = 0;
    int writes = 0;
    bool reachable = true;
    std::function<void()> while_answering;

private:
    void answer_late()
    {
        if (!while_answering)
            return;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            std::exchange(while_answering, {})();
            // Posted events (a dialog's deferred deletion) go first, as in a real wait.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        loop.exec();
    }
};

}  // namespace tabulon::test
