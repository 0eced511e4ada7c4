// Turns what the sensor sees into the bytes of a frame. Inside the camera every sample has 10 bits.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "simulator/Bytes.h"
#include "simulator/Scene.h"

namespace ox::sim {

constexpr int kLevels = 1024;
constexpr size_t kChannels = 4;  // the places of a 2 x 2 cell, row by row
constexpr uint32_t kUnityGain = 1024;

enum Colour { kRed, kGreen, kBlue };
// The filters of a colour sensor, from the origin of its array.
constexpr std::array<Colour, kChannels> kMosaic = {kGreen, kRed, kBlue, kGreen};

constexpr size_t channelAt(int x, int y) {
    return static_cast<size_t>(y & 1) * 2 + static_cast<size_t>(x & 1);
}

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};

// The columns or the rows that a frame takes from the array. It may reach beyond the array: the scene goes on.
struct Axis {
    int start = 0;
    int size = 0;          // in pixels of the frame
    int step = 1;          // cells of the array for each of them; on a mosaic, cells of like colour
    bool averaged = true;  // else all but the first of those cells are skipped
    bool reversed = false;

    bool operator==(const Axis&) const = default;
};

// What the FPGA does to the samples, in this order.
struct Processing {
    std::array<uint32_t, kChannels> gains{kUnityGain, kUnityGain, kUnityGain, kUnityGain};
    std::optional<std::array<std::array<uint8_t, kLevels>, 3>> lookUp{};  // 10 bits to 8, by Colour
    bool tenBits = false;                                                 // in two bytes, low byte first

    bool operator==(const Processing&) const = default;
};

enum class TestPattern { None, GreyRamp, MovingColour };

// All that a picture depends on.
struct Picture {
    std::shared_ptr<const Scene> scene{};  // of 10 bits
    Axis columns{};
    Axis rows{};
    bool mosaic = false;
    double brightness = 1;
    int offset = 0;
    Processing processing{};

    bool operator==(const Picture&) const = default;
};

void render(const Picture& picture, Bytes& pixels);

// Throws std::invalid_argument if the scene is inconsistent.
std::shared_ptr<const Scene> toTenBits(const Scene& scene);

}  // namespace ox::sim
