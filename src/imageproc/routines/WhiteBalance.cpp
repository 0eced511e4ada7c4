/*
 * Measures the mean of each colour over an area of interest and turns the three means into
 * white-balance gains or offsets. The public functions go the same way: packedMeans or planeMeans
 * clips the area and fills a Means, gainsOf or offsetsOf converts it where needed, and writeEach
 * stores the values behind the non-null pointers. The measuring helpers zero the means before
 * anything can fail, which is why callers may ignore their result and still store defined values.
 * Nothing is kept between calls.
 */
#include "imageproc/routines/WhiteBalance.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ox {
namespace {

using Means = std::array<std::uint32_t, 3>;  // in the order of the out-addresses

// The part of the AOI inside an image of width x height.
struct Area {
    std::uint32_t x, y, w, h;

    // Compares sizes with the room left instead of computing x + w, which could wrap around. With
    // width 100, x = 90 and w = 50 keep 10 columns; x = 120 becomes 100 and keeps none, so the
    // area is empty.
    Area clippedTo(std::uint32_t width, std::uint32_t height) const {
        const std::uint32_t left = std::min(x, width), top = std::min(y, height);
        return {left, top, std::min(w, width - left), std::min(h, height - top)};
    }
    std::uint64_t pixels() const { return std::uint64_t{w} * h; }
};

// One colour's place in a pixel. The scale brings a narrow field to the 8-bit range, so 5 bits
// times 8 reach 248 and 6 bits times 4 reach 252.
struct Field {
    int offset;  // bytes, or bits in a 32-bit word
    std::uint32_t mask;
    std::uint32_t scale;
};

struct Layout {
    int bytesPerPixel;
    bool word;        // the fields are bits of one 32-bit word
    Field fields[3];  // blue, green, red
};

bool layoutOf(const TIMAGE& image, Layout& layout) {
    const int bits = image.bitsPerPixel;
    if (image.channels == 4 && bits == 32) {
        layout = {4, false, {{0, 0xFF, 1}, {1, 0xFF, 1}, {2, 0xFF, 1}}};
    } else if (image.channels == 3 && bits == 24) {
        layout = {3, false, {{0, 0xFF, 1}, {1, 0xFF, 1}, {2, 0xFF, 1}}};
    } else if (image.channels == 3 && (bits == 30 || bits == 36 || bits == 42 || bits == 48)) {
        layout = {6, false, {{0, 0xFFFF, 1}, {2, 0xFFFF, 1}, {4, 0xFFFF, 1}}};
    } else if (image.channels == 3 && bits == 15) {
        layout = {4, true, {{0, 0x1F, 8}, {5, 0x1F, 8}, {10, 0x1F, 8}}};
    } else if (image.channels == 3 && bits == 16) {
        layout = {4, true, {{0, 0x1F, 8}, {5, 0x3F, 4}, {11, 0x1F, 8}}};
    } else {
        return false;
    }
    return true;
}

// Outside the word layouts the mask serves only to tell 8-bit from 16-bit fields. The copies
// through memcpy allow a pixel address that is not aligned for the wider type.
std::uint32_t fieldOf(const std::uint8_t* pixel, const Layout& layout, const Field& field) {
    if (layout.word) {
        std::uint32_t word;
        std::memcpy(&word, pixel, 4);
        return word >> field.offset & field.mask;
    }
    if (field.mask == 0xFF) {
        return pixel[field.offset];
    }
    std::uint16_t sample;
    std::memcpy(&sample, pixel + field.offset, 2);
    return sample;
}

bool packedMeans(const TIMAGE& image, Area aoi, Means& means) {
    means = {};
    Layout layout{};
    if (!layoutOf(image, layout)) {
        return false;
    }
    const Area area = aoi.clippedTo(image.width, image.height);
    if (area.pixels() == 0) {
        return false;
    }
    // The sums have 64 bits, because 32 bits hold at most 65537 samples of 65535, an area of about
    // 256 x 256.
    std::uint64_t sums[3] = {};  // blue, green, red
    for (std::uint32_t row = area.y; row < area.y + area.h; ++row) {
        const std::uint8_t* pixel = imageRowAddress(image, row) + std::ptrdiff_t{area.x} * layout.bytesPerPixel;
        for (std::uint32_t i = 0; i < area.w; ++i, pixel += layout.bytesPerPixel) {
            for (int c = 0; c < 3; ++c) {
                sums[c] += fieldOf(pixel, layout, layout.fields[c]);
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        // Scaling before the division keeps the fraction: two 5-bit samples 1 and 2 give 3 * 8 / 2
        // = 12, where dividing first would give 8. The index 2 - c turns the blue-first fields
        // into red-first means.
        means[2 - c] = static_cast<std::uint32_t>(sums[c] * layout.fields[c].scale / area.pixels());
    }
    return true;
}

template <class Sample>
bool planeMeans(const TIMAGE* const (&planes)[3], Area aoi, Means& means) {
    means = {};
    // The smallest width and height of the three bound the area, so one clipped area is valid in
    // each plane and the three means cover the same pixels.
    std::uint32_t width = planes[0]->width, height = planes[0]->height;
    for (const TIMAGE* plane : planes) {
        width = std::min(width, plane->width);
        height = std::min(height, plane->height);
    }
    const Area area = aoi.clippedTo(width, height);
    if (area.pixels() == 0) {
        return false;
    }
    for (int p = 0; p < 3; ++p) {
        std::uint64_t sum = 0;
        for (std::uint32_t row = area.y; row < area.y + area.h; ++row) {
            const auto* samples = reinterpret_cast<const Sample*>(imageRowAddress(*planes[p], row)) + area.x;
            for (std::uint32_t i = 0; i < area.w; ++i) {
                sum += samples[i];
            }
        }
        means[p] = static_cast<std::uint32_t>(sum / area.pixels());
    }
    return true;
}

// Only the first plane's depth picks the sample type for all three: up to 8 bits one byte, 9 to 16
// two, from 17 on four. The other planes must store their samples alike, since they are read
// through the same type.
bool anyPlaneMeans(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, Area aoi, Means& means) {
    const TIMAGE* const planes[3] = {&first, &second, &third};
    if (first.bitsPerPixel >= 17) {
        return planeMeans<std::uint32_t>(planes, aoi, means);
    }
    if (first.bitsPerPixel <= 8) {
        return planeMeans<std::uint8_t>(planes, aoi, means);
    }
    return planeMeans<std::uint16_t>(planes, aoi, means);
}

template <class T>
void writeEach(const std::array<T, 3>& values, T* first, T* second, T* third) {
    T* const to[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        if (to[i] != nullptr) {
            *to[i] = values[i];
        }
    }
}

// Divides the largest mean by each mean: 50, 100 and 80 give 2.0, 1.0 and 1.25. Raising a mean to
// at least 1 avoids a division by zero, and makes the three zero means of a failed measurement
// come out as gains of 1.
std::array<double, 3> gainsOf(Means means) {
    std::array<std::int32_t, 3> m{};
    for (int i = 0; i < 3; ++i) {
        m[i] = std::max<std::int32_t>(1, static_cast<std::int32_t>(means[i]));
    }
    const double largest = *std::max_element(m.begin(), m.end());
    return {largest / m[0], largest / m[1], largest / m[2]};
}

// The average is truncated, so the offsets need not add up to 0: means 10, 20 and 31 average to 61
// / 3 = 20 and give -10, 0 and 11.
std::array<std::int32_t, 3> offsetsOf(Means means) {
    std::array<std::int32_t, 3> m{};
    std::int64_t sum = 0;
    for (int i = 0; i < 3; ++i) {
        m[i] = static_cast<std::int32_t>(means[i]);
        sum += m[i];
    }
    const auto average = static_cast<std::int32_t>(sum / 3);
    return {m[0] - average, m[1] - average, m[2] - average};
}

}  // namespace

bool sumChannelsInAoi(const TIMAGE& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                      std::uint32_t* meanR, std::uint32_t* meanG, std::uint32_t* meanB) {
    Means means;
    const bool measured = packedMeans(image, {x, y, w, h}, means);
    writeEach(means, meanR, meanG, meanB);
    return measured;
}

void measureWhiteBalanceGains(const TIMAGE& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                              double* gainR, double* gainG, double* gainB) {
    Means means;
    packedMeans(image, {x, y, w, h}, means);
    writeEach(gainsOf(means), gainR, gainG, gainB);
}

void measureWhiteBalanceOffsets(const TIMAGE& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                                std::int32_t* offsetR, std::int32_t* offsetG, std::int32_t* offsetB) {
    Means means;
    packedMeans(image, {x, y, w, h}, means);
    writeEach(offsetsOf(means), offsetR, offsetG, offsetB);
}

// The result is true in every case; an empty area shows only as three gains of 1.
bool measureWhiteBalanceGainsPlanar(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, std::uint32_t x,
                                    std::uint32_t y, std::uint32_t w, std::uint32_t h, double* gain1, double* gain2,
                                    double* gain3) {
    Means means;
    anyPlaneMeans(first, second, third, {x, y, w, h}, means);
    writeEach(gainsOf(means), gain1, gain2, gain3);
    return true;
}

bool measureWhiteBalanceOffsetsPlanar(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, std::uint32_t x,
                                      std::uint32_t y, std::uint32_t w, std::uint32_t h, std::int32_t* offset1,
                                      std::int32_t* offset2, std::int32_t* offset3) {
    Means means;
    anyPlaneMeans(first, second, third, {x, y, w, h}, means);
    writeEach(offsetsOf(means), offset1, offset2, offset3);
    return true;
}

// Here the function chosen fixes the sample type and bitsPerPixel is not looked at, unlike in
// anyPlaneMeans. The caller has to pick the one that matches the stored samples.
#define OX_SUM_PLANES(Name, Sample)                                                                                 \
    bool Name(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, std::uint32_t x, std::uint32_t y,     \
              std::uint32_t w, std::uint32_t h, std::uint32_t* mean1, std::uint32_t* mean2, std::uint32_t* mean3) { \
        const TIMAGE* const planes[3] = {&first, &second, &third};                                                  \
        Means means;                                                                                                \
        planeMeans<Sample>(planes, {x, y, w, h}, means);                                                            \
        writeEach(means, mean1, mean2, mean3);                                                                      \
        return true;                                                                                                \
    }

OX_SUM_PLANES(sumPlanesInAoi8, std::uint8_t)
OX_SUM_PLANES(sumPlanesInAoi16, std::uint16_t)
OX_SUM_PLANES(sumPlanesInAoi32, std::uint32_t)

}  // namespace ox
