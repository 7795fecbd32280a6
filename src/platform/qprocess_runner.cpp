/*
 * Runs one child process synchronously with QProcess and turns each way it can fail into a
 * ProcessError. The order is start, close the child's input, wait up to the time-out, then check
 * how it ended. A non-zero exit code is not an error: it is returned to the caller together with
 * both outputs.
 */
#include "platform/qprocess_runner.h"

#include <QProcess>

namespace tabulon {

ProcessResult QProcessRunner::run(const QString& program, const QStringList& arguments,
                                  std::chrono::milliseconds timeout)
{
    QProcess process;
    // Standard output and standard error stay apart, so each reaches its own field of the result.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // waitForStarted uses Qt's default limit of 30 seconds, independent of `timeout`.
    if (!process.waitForStarted()) {
        throw ProcessError(QStringLiteral("%1 konnte nicht gestartet werden: %2")
                               .arg(program, process.errorString())
                               .toStdString());
    }
    // The child sees end of input at once, so a tool that reads standard input cannot wait for it.
    process.closeWriteChannel();
    if (!process.waitForFinished(static_cast<int>(timeout.count()))) {
        process.kill();
        // This waits once more after the kill so that the child has ended before the QProcess
        // object is destroyed.
        process.waitForFinished();
        // The time-out is shown in seconds; for example, 1500 ms prints as 1.5.
        throw ProcessError(QStringLiteral("Zeitüberschreitung: %1 lief länger als %2 s")
                               .arg(program)
                               .arg(static_cast<double>(timeout.count()) / 1000.0)
                               .toStdString());
    }
    // A crash is tested only after the wait succeeded, so a killed child reports the time-out, not
    // a crash.
    if (process.exitStatus() != QProcess::NormalExit) {
        throw ProcessError(QStringLiteral("%1 ist abgestürzt").arg(program).toStdString());
    }
    return ProcessResult{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                         QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace tabulon
