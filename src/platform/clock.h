#pragma once

#include <QDateTime>

#include <chrono>

namespace tabulon {

// Time as the polling loops see it. Tests pass a clock whose sleep only moves its own time
// forward, so that waits of minutes take no real time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
    // The local date and time that people read (the Date of a mail); stand-ins for tests give
    // their own.
    virtual QDateTime local_now() const { return QDateTime::currentDateTime(); }
};

}  // namespace tabulon
