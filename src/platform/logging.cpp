#include "platform/logging.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>
#include <map>

namespace tabulon {

Q_LOGGING_CATEGORY(lc_pipeline, "pipeline")
Q_LOGGING_CATEGORY(lc_excel_reader, "excel_reader")
Q_LOGGING_CATEGORY(lc_xrechnung, "xrechnung")
Q_LOGGING_CATEGORY(lc_zugferd, "zugferd")
Q_LOGGING_CATEGORY(lc_validator, "validator")
Q_LOGGING_CATEGORY(lc_delivery, "delivery")

namespace {

struct SinkRegistry {
    QMutex mutex;
    std::map<int, LogSink> sinks;
    int next_id = 1;
    std::atomic<bool> debug = false;
};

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
    SinkRegistry& reg = registry();
    QMutexLocker lock(&reg.mutex);
    const QByteArray line =
        (level_name(record.level) + u':' + record.logger + u':' + record.message + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    for (const auto& [id, sink] : reg.sinks) {
        sink(record);
    }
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
    reg.sinks.emplace(id, std::move(sink));
    return id;
}

void remove_log_sink(int id)
{
    SinkRegistry& reg = registry();
    QMutexLocker lock(&reg.mutex);
    reg.sinks.erase(id);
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
