#pragma once

#include "platform/process_runner.h"

namespace tabulon {

// The real ProcessRunner on QProcess, usable from any thread (no event loop needed).
class QProcessRunner : public ProcessRunner
{
public:
    ProcessResult run(const QString& program, const QStringList& arguments,
                      std::chrono::milliseconds timeout) override;
};

}  // namespace tabulon
