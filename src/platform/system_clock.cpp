/*
 * Implements Clock with std::chrono::steady_clock, which never jumps with changes to the wall
 * clock, and a blocking sleep of the calling thread.
 */
#include "platform/system_clock.h"

#include <thread>

namespace tabulon {

std::chrono::steady_clock::time_point SystemClock::now() const
{
    return std::chrono::steady_clock::now();
}

void SystemClock::sleep_for(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

}  // namespace tabulon
