#include "platform/logging.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tabulon {

Q_LOGGING_CATEGORY(lc_pipeline, "pipeline")
Q_LOGGING_CATEGORY(lc_excel_reader, "excel_reader")
Q_LOGGING_CATEGORY(lc_xrechnung, "xrechnung")
Q_LOGGING_CATEGORY(lc_zugferd, "zugferd")
Q_LOGGING_CATEGORY(lc_validator, "validator")
Q_LOGGING_CATEGORY(lc_delivery, "delivery")

namespace {

// One registered sink. `calling` is held while the sink runs, so that removing it can wait for
// calls on other threads; it is recursive because a sink may remove itself.
struct SinkEntry {
    explicit SinkEntry(LogSink function) : sink(std::move(function)) {}

    LogSink sink;
    std::recursive_mutex calling;
    bool removed = false;
};

struct SinkRegistry {
    QMutex mutex;
    std::map<int, std::shared_ptr<SinkEntry>> sinks;
    int next_id = 1;
    std::atomic<bool> debug = false;
};

// Set while this thread runs the sinks: what they log goes to the console only, so a sink that
// logs can neither recurse into itself nor wait for itself.
thread_local bool in_sinks = false;

SinkRegistry& registry()
{
    static SinkRegistry instance;
    return instance;
}

LogLevel level_of(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return LogLevel::Debug;
    case QtInfoMsg:
        return LogLevel::Info;
    case QtWarningMsg:
        return LogLevel::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return LogLevel::Error;
    }
    return LogLevel::Error;
}

void apply_filter(QLoggingCategory* category)
{
    const bool debug = registry().debug;
    // Qt's own categories chatter at INFO (the painting of every window, for example); only
    // their warnings and errors belong in our log.
    const bool qt_internal = qstrncmp(category->categoryName(), "qt.", 3) == 0;
    category->setEnabled(QtDebugMsg, debug && !qt_internal);
    category->setEnabled(QtInfoMsg, !qt_internal);
    category->setEnabled(QtWarningMsg, true);
    category->setEnabled(QtCriticalMsg, true);
}

void handle_message(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "default");
    LogRecord record{level_of(type),
                     category == QLatin1String("default") ? QStringLiteral("root") : category, message};
    const QByteArray line =
        (level_name(record.level) + u':' + record.logger + u':' + record.message + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    if (in_sinks)
        return;

    std::vector<std::shared_ptr<SinkEntry>> sinks;
    {
        SinkRegistry& reg = registry();
        QMutexLocker lock(&reg.mutex);
        sinks.reserve(reg.sinks.size());
        for (const auto& [id, entry] : reg.sinks)
            sinks.push_back(entry);
    }
    in_sinks = true;
    for (const std::shared_ptr<SinkEntry>& entry : sinks) {
        std::lock_guard calling(entry->calling);
        if (!entry->removed)
            entry->sink(record);
    }
    in_sinks = false;
}

}  // namespace

QString level_name(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("DEBUG");
    case LogLevel::Info:
        return QStringLiteral("INFO");
    case LogLevel::Warning:
        return QStringLiteral("WARNING");
    case LogLevel::Error:
        return QStringLiteral("ERROR");
    }
    return QStringLiteral("ERROR");
}

void setup_logging()
{
    QLoggingCategory::installFilter(apply_filter);
    qInstallMessageHandler(handle_message);
}

void set_debug_logging(bool enabled)
{
    registry().debug = enabled;
    // Re-installing the filter makes Qt run it again over every category.
    QLoggingCategory::installFilter(apply_filter);
}

int add_log_sink(LogSink sink)
{
    SinkRegistry& reg = registry();
    QMutexLocker lock(&reg.mutex);
    const int id = reg.next_id++;
    reg.sinks.emplace(id, std::make_shared<SinkEntry>(std::move(sink)));
    return id;
}

void remove_log_sink(int id)
{
    std::shared_ptr<SinkEntry> entry;
    {
        SinkRegistry& reg = registry();
        QMutexLocker lock(&reg.mutex);
        const auto found = reg.sinks.find(id);
        if (found == reg.sinks.end())
            return;
        entry = found->second;
        reg.sinks.erase(found);
    }
    // A thread that took the entry before it left the registry may be about to call it.
    std::lock_guard calling(entry->calling);
    entry->removed = true;
}

QString format_for_view(const LogRecord& record)
{
    return level_name(record.level) + QStringLiteral(": ") + record.message;
}

void log_exception(const QLoggingCategory& category, const QString& message, const std::exception& error)
{
    qCCritical(category).noquote() << message + u'\n' + QString::fromUtf8(error.what());
}

}  // namespace tabulon
