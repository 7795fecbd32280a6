#pragma once

#include <cstdint>

namespace tabulon {

// A DeviceRGB colour of the page, 0..255 per channel.
struct RgbColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const RgbColor& other) const = default;
};

inline constexpr RgbColor BLACK{0, 0, 0};
inline constexpr RgbColor WHITE{255, 255, 255};

}  // namespace tabulon
