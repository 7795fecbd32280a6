#pragma once

#include "platform/logging.h"

#include <QList>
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

    QStringList lines() const
    {
        QStringList result;
        for (const LogRecord& record : records)
            result << format_for_view(record);
        return result;
    }

    QList<LogRecord> records;

private:
    int id_;
};

}  // namespace tabulon::test
