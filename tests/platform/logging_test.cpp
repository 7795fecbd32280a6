#include "platform/logging.h"

#include <QList>
#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tabulon;

namespace {

class CollectingSink
{
public:
    CollectingSink()
    {
        setup_logging();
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
    qCDebug(lc_validator) << "hidden";
    qCInfo(lc_pipeline).noquote() << "[ 10%] Excel-Datei lesen …";
    qCWarning(lc_delivery).noquote() << "Warnung";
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
    EXPECT_EQ(format_for_view(sink.records[0]), "ERROR: Excel-Lesefehler\nDatei fehlt");
}

TEST(Logging, DebugCanBeSwitchedOn)
{
    CollectingSink sink;
    set_debug_logging(true);
    qCDebug(lc_zugferd) << "visible";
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
    worker->wait();
    delete worker;
    ASSERT_EQ(sink.records.size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(sink.records[i].message, QString::number(i));
    }
}
