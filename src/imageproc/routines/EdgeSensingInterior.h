// The interior of edge sensing, two pixels in from every edge, as vector kernels. Internal to the routine library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox::edge {

struct Frame {
    const std::uint8_t* src;
    int srcPitch;
    std::uint32_t parity;
    std::uint8_t* dest[3];  // red, green, blue channel of the first pixel
    std::uint8_t* zero;     // a channel of the first pixel that gets 0, or none
    std::ptrdiff_t destPitch;
    std::ptrdiff_t pixelStep;  // bytes
    int width, height;
    std::int32_t maximum;
    // Writes the two columns at either end of row y, for y from 2 to height - 3.
    void (*borderColumns)(const void* context, int y);
    const void* context;
};

// Reads the border that the frame's destination already holds: its rows before the call, its columns as it asks for
// them. Needs a width and height of at least 5.
void interior8(const Frame& frame);
void interior16(const Frame& frame);

}  // namespace ox::edge
