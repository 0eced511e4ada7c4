// How each convertible pixel format holds its samples: all that format conversion knows about a format.
#pragma once

#include <array>
#include <span>

#include "driverbase/image/PixelFormat.h"

namespace ox {

// What the components of an image are, in their order.
enum class ColourModel {
    Grey,    // grey
    Rgb,     // red, green, blue, and perhaps a fourth that means nothing
    Yuv422,  // Y, and U and V alternating
    Yuv444,  // Y, U, V
};

enum class SampleStorage {
    Planar,        // one plane for each component; YUV 4:2:2 has two of half the width for its chroma
    Interleaved,   // a byte or a word for each component of a pixel
    Mono12V1,      // two pixels in three bytes
    Mono12V2,      // the same in another order
    TenBitTriple,  // three components in 32 bits
};

struct FormatTraits {
    TImageBufferPixelFormat format;
    ColourModel model;
    int depth;
    SampleStorage storage;
    int components;                           // samples in a pixel, or planes
    std::array<int, 4> order = {0, 1, 2, 3};  // the component at each place of an interleaved pixel

    // True when the two differ in nothing but the depth of their samples, and have them all in one plane.
    bool isRescaled(const FormatTraits& other) const;
    // True when the two differ in nothing but the order of the samples in a pixel, or in a pair of 4:2:2 pixels,
    // so that each pixel can be rewritten where it is.
    bool isReordered(const FormatTraits& other) const;
    // Whether a colour pixel has a fourth byte, packed or in a plane of its own, which is not one of the components.
    bool hasFourth() const {
        return model == ColourModel::Rgb && depth == 8 && (components == 4 || storage == SampleStorage::Planar);
    }
};

// The number of planes that a band of this model has.
int modelComponents(ColourModel model);

// Whether an image of `from` becomes one of `to` in its own buffer.
bool convertsInPlace(const FormatTraits& from, const FormatTraits& to);

// In the order in which they are preferred as sources.
std::span<const FormatTraits> convertibleFormats();

// Null for a format that is neither converted from nor to.
const FormatTraits* findFormatTraits(TImageBufferPixelFormat format);

}  // namespace ox
