/*
 * Tests for the logging hub: setup_logging installs it, add_log_sink hands back an id for a
 * callback that gets each LogRecord, and remove_log_sink with that id ends the calls.
 * CollectingSink wraps that pair so each test gathers its records in a list and drops its sink
 * when it goes out of scope. The tests cover the Info root level and the debug switch, the logger
 * name each record carries, format_for_view and log_exception text, order kept across threads,
 * sinks that log or remove themselves, and that a removed sink is never called again.
 */
#include "platform/logging.h"

#include <QList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace tabulon;

namespace {

class CollectingSink
{
public:
    CollectingSink()
    {
        setup_logging();
        // The callback captures this, so the destructor must remove it before records is
        // destroyed.
        id_ = add_log_sink([this](const LogRecord& record) { records.append(record); });
    }
    ~CollectingSink() { remove_log_sink(id_); }
    QList<LogRecord> records;

private:
    int id_;
};

}  // namespace

TEST(Logging, RootLevelIsInfoAndRecordsCarryTheirLogger)
{
    CollectingSink sink;
    // Debug is below the Info root level and is dropped, so four calls give three records.
    qCDebug(lc_validator) << "hidden";
    qCInfo(lc_pipeline).noquote() << "[ 10%] Excel-Datei lesen …";
    qCWarning(lc_delivery).noquote() << "Warnung";
    // A record without a category carries the logger name "root".
    qInfo().noquote() << "Firma gewechselt: Müller";
    ASSERT_EQ(sink.records.size(), 3);
    EXPECT_EQ(sink.records[0].logger, "pipeline");
    EXPECT_EQ(format_for_view(sink.records[0]), "INFO: [ 10%] Excel-Datei lesen …");
    EXPECT_EQ(format_for_view(sink.records[1]), "WARNING: Warnung");
    EXPECT_EQ(sink.records[2].logger, "root");
}

TEST(Logging, ExceptionTextFollowsOnTheNextLine)
{
    CollectingSink sink;
    log_exception(lc_pipeline(), "Excel-Lesefehler", std::runtime_error("Datei fehlt"));
    ASSERT_EQ(sink.records.size(), 1);
    // The view text is the level, a colon, the message, then the exception's text on its own line.
    EXPECT_EQ(format_for_view(sink.records[0]), "ERROR: Excel-Lesefehler\nDatei fehlt");
}

TEST(Logging, DebugCanBeSwitchedOn)
{
    CollectingSink sink;
    set_debug_logging(true);
    qCDebug(lc_zugferd) << "visible";
    // Switched back off because the level is global and later tests expect debug to be hidden.
    set_debug_logging(false);
    qCDebug(lc_zugferd) << "hidden";
    ASSERT_EQ(sink.records.size(), 1);
    EXPECT_EQ(sink.records[0].level, LogLevel::Debug);
}

TEST(Logging, RecordsFromAnotherThreadKeepTheirOrder)
{
    CollectingSink sink;
    QThread* worker = QThread::create([] {
        for (int i = 0; i < 50; ++i) {
            qCInfo(lc_pipeline) << i;
        }
    });
    worker->start();
    // The records list has no lock of its own; it is read only after the worker has finished.
    worker->wait();
    delete worker;
    ASSERT_EQ(sink.records.size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(sink.records[i].message, QString::number(i));
    }
}

// Sinks run outside the hub's lock: one that logs itself (its record goes to the console
// only) or removes itself does not hang the writing thread, and the other sinks still get the
// record.
TEST(Logging, SinksMayLogAndRemoveThemselves)
{
    CollectingSink others;
    int calls = 0;
    // This sink logs while handling a record; calls staying at 2 shows its own warning did not
    // come back to it.
    const int logging = add_log_sink([&](const LogRecord& record) {
        ++calls;
        qCWarning(lc_delivery) << "aus der Senke:" << record.message;
    });
    int self_removing = 0;
    // self_removing is declared first so the lambda captures it by reference and sees the id once
    // assigned; the sink removes itself on "eins", and "zwei" must still reach the others.
    self_removing = add_log_sink([&](const LogRecord&) { remove_log_sink(self_removing); });

    qCInfo(lc_pipeline) << "eins";
    qCInfo(lc_pipeline) << "zwei";
    // Removed here, so no record written after this point can raise calls.
    remove_log_sink(logging);

    EXPECT_EQ(calls, 2);
    ASSERT_EQ(others.records.size(), 2);
    EXPECT_EQ(others.records[0].message, QStringLiteral("eins"));
    EXPECT_EQ(others.records[1].message, QStringLiteral("zwei"));
}

// Once remove_log_sink returns, the sink is not running anywhere and never runs again, so its
// owner may go while a worker keeps writing (the sanitizer build sees any late call).
TEST(Logging, RemovedSinkIsNeverCalledAgain)
{
    setup_logging();
    std::atomic<bool> done = false;
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 3000; ++i)
            qCInfo(lc_pipeline) << i;
        done = true;
    });
    worker->start();
    int rounds = 0;
    // rounds == 0 forces at least one add and remove even if the worker finishes before the loop
    // starts.
    while (!done || rounds == 0) {
        auto owner = std::make_unique<QList<QString>>();
        const int id = add_log_sink([target = owner.get()](const LogRecord& record) { target->append(record.message); });
        QThread::yieldCurrentThread();
        remove_log_sink(id);
        // The list is freed right after removal; a later call to the sink would write into freed
        // memory.
        owner.reset();
        ++rounds;
    }
    worker->wait();
    delete worker;
    EXPECT_GT(rounds, 0);
}
