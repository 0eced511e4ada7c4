/*
 * Renders a frame in two stages: it gathers the light for each pixel from the scene, then looks up
 * the output value in a curve for the pixel's channel. The curves hold the whole chain of
 * brightness, offset, gain and look-up table, worked out once for each frame. Tables of source
 * columns and rows take care of binning, skipping, reversal and wrapping. A sample indexes a curve
 * directly, so it must be below 1024, which toTenBits makes sure of.
 */
#include "simulator/optics/Picture.h"

#include <algorithm>
#include <stdexcept>

namespace ox::sim {
namespace {

using Curve = std::array<uint16_t, kLevels>;

// From the light on a cell to the value on the cable.
Curve responseOf(const Picture& picture, size_t channel) {
    const Processing& processing = picture.processing;
    Curve curve;
    for (int light = 0; light < kLevels; ++light) {
        const double analog = std::clamp(light * picture.brightness + picture.offset, 0.0, kLevels - 1.0);
        // The analog value is clamped before the digital gain, so light lost to saturation does
        // not come back with a gain below unity. Light 400 with offset 10 and gain 1536 gives 410
        // * 1536 / 1024 = 615, or 153 in 8 bits.
        uint32_t level = static_cast<uint32_t>(analog) * processing.gains[channel] / kUnityGain;
        level = std::min<uint32_t>(level, kLevels - 1);
        if (processing.lookUp) {
            // The table's 8 bits are scaled up to 10, so that the shift below returns them
            // unchanged in 8-bit mode.
            level = (*processing.lookUp)[kMosaic[channel]][level] << 2;
        }
        curve[light] = static_cast<uint16_t>(processing.tenBits ? level : level >> 2);
    }
    return curve;
}

// The scene's columns or rows that feed each pixel along an axis.
class Taps {
public:
    Taps(const Axis& axis, bool mosaic, int sceneSize) : m_count(axis.averaged ? axis.step : 1) {
        const int period = mosaic ? 2 : 1;
        m_cells.reserve(m_count * axis.size);
        for (int pixel = 0; pixel < axis.size; ++pixel) {
            const int place = axis.reversed ? axis.size - 1 - pixel : pixel;
            // On a mosaic, pixels advance in pairs to keep their filter colour. With start 0 and
            // step 2, pixels 0 to 3 begin at cells 0, 1, 4 and 5, and averaging adds cells 2, 3, 6
            // and 7.
            const int first = axis.start + place / period * period * axis.step + place % period;
            for (size_t tap = 0; tap < m_count; ++tap) {
                const int cell = (first + static_cast<int>(tap) * period) % sceneSize;
                // The remainder of a negative cell is negative in C++; cell -1 becomes the scene's
                // last one.
                m_cells.push_back(cell < 0 ? cell + sceneSize : cell);
            }
        }
    }

    size_t count() const { return m_count; }
    std::span<const int> of(size_t pixel) const { return {&m_cells[pixel * m_count], m_count}; }

private:
    size_t m_count;
    std::vector<int> m_cells;
};

void gatherRow(const Scene& scene, const Taps& columns, std::span<const int> rows, std::span<uint16_t> light) {
    const auto lineOf = [&](int row) { return &scene.samples[static_cast<size_t>(row) * scene.width]; };
    const size_t cells = columns.count() * rows.size();
    if (cells == 1) {
        const uint16_t* line = lineOf(rows[0]);
        // With one tap for each pixel the column table is contiguous, so one pointer can walk
        // through it.
        const int* column = columns.of(0).data();
        for (uint16_t& value : light) {
            value = line[*column++];
        }
        return;
    }
    for (size_t x = 0; x < light.size(); ++x) {
        uint32_t sum = 0;
        for (const int row : rows) {
            for (const int column : columns.of(x)) {
                sum += lineOf(row)[column];
            }
        }
        // The mean is truncated: 100, 101, 101 and 101 give 100.
        light[x] = static_cast<uint16_t>(sum / cells);
    }
}

}  // namespace

void render(const Picture& picture, Bytes& pixels) {
    const Scene& scene = *picture.scene;
    const Taps columns(picture.columns, picture.mosaic, scene.width);
    const Taps rows(picture.rows, picture.mosaic, scene.height);
    std::array<Curve, kChannels> curves;
    for (size_t channel = 0; channel < kChannels; ++channel) {
        curves[channel] = responseOf(picture, channel);
    }

    const bool twoBytes = picture.processing.tenBits;
    const int width = picture.columns.size;
    std::vector<uint16_t> light(width);
    pixels.resize(light.size() * picture.rows.size * (twoBytes ? 2 : 1));
    uint8_t* out = pixels.data();
    for (int y = 0; y < picture.rows.size; ++y) {
        gatherRow(scene, columns, rows.of(y), light);
        const uint16_t* const in = light.data();
        for (int x = 0; x < width; ++x) {
            // Channels are counted from the frame's corner, not from the array's.
            const uint16_t value = curves[channelAt(x, y)][in[x]];
            *out++ = static_cast<uint8_t>(value);
            if (twoBytes) {
                *out++ = static_cast<uint8_t>(value >> 8);
            }
        }
    }
}

std::shared_ptr<const Scene> toTenBits(const Scene& scene) {
    // The order matters: the size checks come first, so the maximum is never taken of an empty
    // range.
    if (scene.width <= 0 || scene.height <= 0 || (scene.bits != 8 && scene.bits != 10) ||
        scene.samples.size() != static_cast<size_t>(scene.width) * scene.height ||
        std::ranges::max(scene.samples) >> scene.bits != 0) {
        throw std::invalid_argument("a scene needs width x height samples of 8 or 10 bits");
    }
    auto converted = std::make_shared<Scene>(scene);
    converted->bits = 10;
    for (uint16_t& sample : converted->samples) {
        // The shift uses the original's depth, as the copy's is already 10. An 8-bit 255 becomes
        // 1020.
        sample = static_cast<uint16_t>(sample << (10 - scene.bits));
    }
    return converted;
}

}  // namespace ox::sim
