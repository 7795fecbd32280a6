#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <functional>

namespace tabulon {

// The named loggers of the processing modules. The desktop application writes to the root
// logger, which is Qt's default category ("root" on the console).
Q_DECLARE_LOGGING_CATEGORY(lc_pipeline)
Q_DECLARE_LOGGING_CATEGORY(lc_excel_reader)
Q_DECLARE_LOGGING_CATEGORY(lc_xrechnung)
Q_DECLARE_LOGGING_CATEGORY(lc_zugferd)
Q_DECLARE_LOGGING_CATEGORY(lc_validator)
Q_DECLARE_LOGGING_CATEGORY(lc_delivery)

enum class LogLevel { Debug, Info, Warning, Error };

// One log record as the sinks see it.
struct LogRecord {
    LogLevel level;
    QString logger;   // "pipeline", ..., or "root"
    QString message;  // with an exception's text on the following lines, when logged with one
};

// "DEBUG", "INFO", "WARNING" or "ERROR".
QString level_name(LogLevel level);

// Installs the one message handler of the process: root level INFO (DEBUG records of every
// logger are dropped) and the console sink on standard error, "LEVEL:name:message".
// Safe to call more than once.
void setup_logging();

// Whether DEBUG records pass (off by default; tests and diagnostics may switch it on).
void set_debug_logging(bool enabled);

// A further sink, for example the log view of the main window. The sink is called on the
// thread that wrote the record, in the order that thread wrote them, outside every lock of the
// hub; it must hand the work to its own thread itself and must not wait for the thread that
// may remove it. What a sink logs itself goes to the console only. Returns an id for
// remove_log_sink.
using LogSink = std::function<void(const LogRecord&)>;
int add_log_sink(LogSink sink);
// After it returns, the sink is not running on any other thread and is never called again, so
// whatever it refers to may go. A sink may remove itself.
void remove_log_sink(int id);

// "LEVEL: message", the form the log view shows.
QString format_for_view(const LogRecord& record);

// Logs `message` at ERROR with the exception's description on the following lines.
void log_exception(const QLoggingCategory& category, const QString& message, const std::exception& error);

}  // namespace tabulon
