#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <stdexcept>

namespace tabulon {

// What a finished child process left behind.
struct ProcessResult {
    int exit_code = 0;
    QString standard_output;
    QString standard_error;
};

// A child process could not be started or ran past its time-out (and was killed). The message
// is German.
class ProcessError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs a program with an argument list (never through a shell) and waits for it. The seam lets
// tests stand in for osascript, open and similar tools without waiting for real time-outs.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;

    // Runs `program` (looked up on PATH) and returns its exit code and output as text. Throws
    // ProcessError when it cannot be started, crashes, or does not end within `timeout`; the
    // child is killed in that case.
    virtual ProcessResult run(const QString& program, const QStringList& arguments,
                              std::chrono::milliseconds timeout) = 0;
};

}  // namespace tabulon
