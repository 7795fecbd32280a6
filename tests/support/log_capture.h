#pragma once

#include "platform/logging.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace tabulon::test {

// Collects every log record written while it lives, DEBUG included.
class LogCapture
{
public:
    LogCapture()
    {
        setup_logging();
        set_debug_logging(true);
        id_ = add_log_sink([this](const LogRecord& record) { records.append(record); });
    }
    ~LogCapture()
    {
        remove_log_sink(id_);
        set_debug_logging(false);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // "LEVEL: message" of every record, in order.
    QStringList lines() const
    {
        QStringList result;
        for (const LogRecord& record : records) {
            result << format_for_view(record);
        }
        return result;
    }

    // The lines that start with `prefix` ("WARNING: Excel-Export fehlgeschlagen").
    QStringList starting_with(const QString& prefix) const
    {
        return lines().filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }

    QList<LogRecord> records;

private:
    int id_ = 0;
};

}  // namespace tabulon::test
