#pragma once

#include "platform/clock.h"

namespace tabulon {

// The real clock: steady time and a real sleep of the calling thread.
class SystemClock : public Clock
{
public:
    std::chrono::steady_clock::time_point now() const override;
    void sleep_for(std::chrono::milliseconds duration) override;
};

}  // namespace tabulon
