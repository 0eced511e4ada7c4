// The decisions of the Bayer-conversion stage that depend on values alone: what a mosaic becomes for a destination
// format, in which format the filter delivers it, and the gains of the light-source presets. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "driverbase/image/PixelFormat.h"
#include "imageproc/filters/BayerConversion.h"

namespace ox {

// Values of "ColorProcessing".
enum class ColorProcessing : int { Auto = 0, Raw = 1, ColorBayer = 2, ColorBayerToMono = 3, RawToPlanes = 4 };

// Values of "WhiteBalance": six light sources, then the four user profiles.
enum class WhiteBalance : int {
    TungstenLamp = 0,
    HalogenLamp = 1,
    FluorescentLamp = 2,
    DayLight = 3,
    PhotoFlash = 4,
    BlueSky = 5,
    User1 = 6,
    User2 = 7,
    User3 = 8,
    User4 = 9,
};
constexpr int kUserProfileCount = 4;

// Values of "Filter".
enum class BayerSharpen : int { Off = 0, Sharpen = 1, SharpenY = 2 };

enum class ConversionKind : std::uint32_t { Colour, Mono, Planes, PackedColour };

// For ColorBayer: what the destination asks of the mosaic. Nothing for a destination that a colour image cannot
// reach, which leaves the mosaic unconverted.
std::optional<ConversionKind> conversionKindFor(TImageBufferPixelFormat destination, BayerConversionMode mode);

// The filter's output for a mosaic arriving as `arriving`. Mosaics deeper than 8 bits become colour of their own
// depth also in the packed kinds, whose 8-bit routines would read their samples as bytes.
TImageBufferPixelFormat bayerOutputFormat(ConversionKind kind, TImageBufferPixelFormat arriving,
                                          TImageBufferPixelFormat destination);

// The format that the filter delivers instead of `output` when no link behind it works on the image before the
// conversion into `destination`: the destination itself where the demosaic of `mode` writes it directly, which
// spares the conversion a pass over the image.
TImageBufferPixelFormat directOutputFormat(TImageBufferPixelFormat output, TImageBufferPixelFormat destination,
                                           BayerConversionMode mode);

// Red, green and blue of a light-source preset; nothing for a user profile.
std::optional<std::array<double, 3>> presetGains(int whiteBalance);

}  // namespace ox
