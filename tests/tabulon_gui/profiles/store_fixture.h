#pragma once

#include "platform/logging.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace tabulon::test {

// A file's modification time at the full precision of the file system.
inline std::filesystem::file_time_type modification_time(const QString& path)
{
    return std::filesystem::last_write_time(QFileInfo(path).filesystemFilePath());
}

// A company store on a fresh temporary data root (a development run unless a test loads it
// again), with the root logger's records collected.
class StoreTest : public ::testing::Test
{
protected:
    StoreTest()
    {
        setup_logging();
        sink_ = add_log_sink([this](const LogRecord& record) { log.append(format_for_view(record)); });
        load({root(), dir_.filePath(QStringLiteral("resources")), false});
    }
    ~StoreTest() override { remove_log_sink(sink_); }

    // Replaces the store with one on `locations`; when that raises, the earlier store stays.
    void load(const StoreLocations& locations) { store_.emplace(CompanyStore(locations)); }
    CompanyStore& store() { return *store_; }
    const CompanyStore& store() const { return *store_; }

    QString root() const { return dir_.filePath(QStringLiteral("daten")); }
    QString temp(const QString& relative) const { return dir_.filePath(relative); }
    QString at_root(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    static void write(const QString& path, const QByteArray& content) { write_test_file(path, content); }
    static QByteArray read(const QString& path) { return read_test_file(path); }

    // A company folder with a config.yaml naming the seller.
    void add_company(const QString& slug, const QString& seller_name) const
    {
        write(store()._company_config(slug), "seller:\n  name: '" + seller_name.toUtf8() + "'\n");
    }

    // The names in a folder, hidden ones included, sorted.
    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QStringList log;

private:
    QTemporaryDir dir_;
    std::optional<CompanyStore> store_;
    int sink_ = 0;
};

}  // namespace tabulon::test
