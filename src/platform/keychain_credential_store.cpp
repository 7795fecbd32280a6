/*
 * Implements CredentialStore over QtKeychain. Each public call is moved onto the application's
 * main thread, where a private helper builds one read, write or delete job and run drives it in a
 * local event loop limited by timeout_. A job that misses the limit is handed back to QtKeychain
 * to delete itself, and the call raises CredentialStoreError with a German text naming the wait.
 * Other job errors raise too, except a missing entry, which gives none on read and counts as done
 * on delete.
 */
#include "platform/keychain_credential_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace tabulon {

namespace {

// The unique_ptr frees a job through deleteLater, so it is destroyed only when its thread's event
// loop next runs.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

// Runs the job to its end in a local event loop. False when the store did not answer in
// time; the job then deletes itself whenever it finishes.
bool run(JobPtr& job, std::chrono::milliseconds timeout)
{
    // With auto-delete off, the unique_ptr owns the job and its result can still be read after
    // finished. With insecure fallback off, no weaker storage stands in when the system store is
    // unavailable.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool done = false;
    QEventLoop loop;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    // The timer quits the same loop; `done` tells a finish and a timeout apart afterwards.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job->start();
    // Some back-ends finish inside start(); the loop would then wait for nothing.
    if (!done)
        loop.exec();
    // The handler captures this frame's locals by reference, so it is disconnected before they go
    // away; release hands ownership to QtKeychain, which then deletes the job whenever it
    // finishes.
    if (!done) {
        job->disconnect(&loop);
        job.release()->setAutoDelete(true);
        return false;
    }
    return true;
}

// QtKeychain keeps one job queue per process that is not safe to use from two threads, so
// every call runs on the application's main thread; a caller on another thread waits for it.
template <typename Work>
auto on_main_thread(Work work) -> decltype(work())
{
    // Without an application object, or when already on its thread, the work runs directly in the
    // caller.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return work();
    std::exception_ptr failure;
    std::optional<decltype(work())> result;
    // BlockingQueuedConnection makes this thread wait until the main thread has run the lambda, so
    // `result` or `failure` is set before the call returns.
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                result.emplace(work());
            } catch (...) {
                // The exception travels as an exception_ptr and is raised again on the caller's
                // thread.
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

QString unreachable_text(std::chrono::milliseconds timeout)
{
    // Whole seconds, truncated: a 1500 ms timeout reads as 1.
    return QStringLiteral("keine Antwort nach %1 Sekunden")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(std::chrono::milliseconds timeout)
    : timeout_(timeout)
{
}

std::optional<QString> KeychainCredentialStore::read_password(const QString& service,
                                                              const QString& account)
{
    return on_main_thread([&] { return _read(service, account); });
}

void KeychainCredentialStore::write_password(const QString& service, const QString& account,
                                             const QString& password)
{
    // The lambda returns true only because on_main_thread keeps the result in an optional and so
    // needs a non-void type.
    on_main_thread([&] {
        _write(service, account, password);
        return true;
    });
}

void KeychainCredentialStore::delete_password(const QString& service, const QString& account)
{
    on_main_thread([&] {
        _delete(service, account);
        return true;
    });
}

std::optional<QString> KeychainCredentialStore::_read(const QString& service,
                                                      const QString& account) const
{
    // The raw pointer keeps the derived type for setKey and textData, while `job` owns the object.
    auto* read = new QKeychain::ReadPasswordJob(service);
    JobPtr job(read);
    read->setKey(account);
    QString problem;
    // A timeout and any error other than a missing entry both end in the throw below; only success
    // and EntryNotFound return.
    if (!run(job, timeout_))
        problem = unreachable_text(timeout_);
    else if (read->error() == QKeychain::NoError)
        return read->textData();
    else if (read->error() == QKeychain::EntryNotFound)
        return std::nullopt;
    else
        problem = read->errorString();
    throw CredentialStoreError(QStringLiteral("Anmeldedaten-Speicher nicht erreichbar (%1)").arg(problem).toStdString());
}

void KeychainCredentialStore::_write(const QString& service, const QString& account,
                                     const QString& password) const
{
    auto* write = new QKeychain::WritePasswordJob(service);
    JobPtr job(write);
    write->setKey(account);
    write->setTextData(password);
    if (!run(job, timeout_))
        throw CredentialStoreError(
            QStringLiteral("Passwort konnte nicht im Anmeldedaten-Speicher abgelegt werden: %1")
                .arg(unreachable_text(timeout_))
                .toStdString());
    // A job that finished can still have failed; that case carries the store's own error text.
    if (write->error() != QKeychain::NoError)
        throw CredentialStoreError(
            QStringLiteral("Passwort konnte nicht im Anmeldedaten-Speicher abgelegt werden: %1")
                .arg(write->errorString())
                .toStdString());
}

void KeychainCredentialStore::_delete(const QString& service, const QString& account) const
{
    auto* remove = new QKeychain::DeletePasswordJob(service);
    JobPtr job(remove);
    remove->setKey(account);
    QString problem;
    // A missing entry counts as success, as the interface requires for removal.
    if (!run(job, timeout_))
        problem = unreachable_text(timeout_);
    else if (remove->error() != QKeychain::NoError && remove->error() != QKeychain::EntryNotFound)
        problem = remove->errorString();
    if (!problem.isEmpty())
        throw CredentialStoreError(
            QStringLiteral("Passwort konnte nicht aus dem Anmeldedaten-Speicher entfernt werden: %1")
                .arg(problem)
                .toStdString());
}

}  // namespace tabulon
