/*
 * Stateless choices settle what a mosaic is converted into. A destination and a mode give a
 * conversion kind, the kind and the arriving format give the filter's output, and that output may
 * finally give way to the destination itself. For colour output, colourOfDepth alone judges the
 * bit depth of the mosaic. The preset gains are a separate table lookup.
 */
#include "imageproc/stages/BayerConversionRules.h"

namespace ox {

// The mode matters only for the two destinations that have a packed variant. Planes is never
// answered here, so a caller wanting planes has to choose that kind itself.
std::optional<ConversionKind> conversionKindFor(TImageBufferPixelFormat destination, BayerConversionMode mode) {
    switch (destination) {
        case ibpfMono8:
            return ConversionKind::Mono;
        case ibpfRGBx888Planar:
        case ibpfYUV422Packed:
            return mode == BayerConversionMode::PackedInterpolation || mode == BayerConversionMode::LinearPacked
                       ? ConversionKind::PackedColour
                       : ConversionKind::Colour;
        case ibpfAuto:
        case ibpfMono16:
        case ibpfRGBx888Packed:
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfRGB888Packed:
        case ibpfYUV422Planar:
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
        case ibpfMono12Packed_V2:
        case ibpfBGR888Packed:
        case ibpfMono12Packed_V1:
            return ConversionKind::Colour;
        default:
            return std::nullopt;
    }
}

namespace {

// The destination counts only in the default branch; a deeper mosaic keeps its depth whatever is
// asked for.
TImageBufferPixelFormat colourOfDepth(TImageBufferPixelFormat arriving, TImageBufferPixelFormat destination) {
    switch (arriving) {
        case ibpfMono16:
            return ibpfRGB161616Packed;
        case ibpfMono10:
            return ibpfRGB101010Packed;
        case ibpfMono12:
        case ibpfMono12Packed_V2:
        case ibpfMono12Packed_V1:
            return ibpfRGB121212Packed;
        case ibpfMono14:
            return ibpfRGB141414Packed;
        default:
            return destination == ibpfRGB888Packed ? ibpfRGB888Packed : ibpfRGBx888Packed;
    }
}

bool isDeep(TImageBufferPixelFormat arriving) {
    // The probe must be ibpfRGBx888Packed: the default branch hands it back unchanged, so any
    // other answer means a deep mosaic.
    return colourOfDepth(arriving, ibpfRGBx888Packed) != ibpfRGBx888Packed;
}

}  // namespace

TImageBufferPixelFormat bayerOutputFormat(ConversionKind kind, TImageBufferPixelFormat arriving,
                                          TImageBufferPixelFormat destination) {
    switch (kind) {
        case ConversionKind::Colour:
            return colourOfDepth(arriving, destination);
        case ConversionKind::Mono:
        case ConversionKind::Planes:
            switch (arriving) {
                case ibpfMono10:
                case ibpfMono12:
                case ibpfMono14:
                case ibpfMono16:
                    return arriving;
                // Packed 12-bit samples leave as plain Mono12, since the output is unpacked.
                case ibpfMono12Packed_V2:
                case ibpfMono12Packed_V1:
                    return ibpfMono12;
                default:
                    return ibpfMono8;
            }
        case ConversionKind::PackedColour:
            if (isDeep(arriving)) {
                return colourOfDepth(arriving, destination);
            }
            return destination == ibpfRGBx888Planar ? ibpfRGBx888Planar : ibpfRGBx888Packed;
    }
    return ibpfRGBx888Packed;
}

TImageBufferPixelFormat directOutputFormat(TImageBufferPixelFormat output, TImageBufferPixelFormat destination,
                                           BayerConversionMode mode) {
    // An 8-bit mosaic bound for ibpfBGR888Packed has ibpfRGBx888Packed as output and is switched
    // to BGR here; a Mono12 one has ibpfRGB121212Packed and stays as it is.
    const bool linear = mode == BayerConversionMode::LinearInterpolation || mode == BayerConversionMode::Auto;
    return output == ibpfRGBx888Packed && destination == ibpfBGR888Packed && linear ? ibpfBGR888Packed : output;
}

std::optional<std::array<double, 3>> presetGains(int whiteBalance) {
    static constexpr std::array<std::array<double, 3>, 6> kPresets = {{
        {1.0, 2.24, 7.5},     // TungstenLamp
        {1.0, 2.0, 6.8},      // HalogenLamp
        {1.0, 1.185, 2.4},    // FluorescentLamp
        {1.0, 1.145, 1.785},  // DayLight
        {1.0, 1.13, 1.65},    // PhotoFlash
        {1.0, 1.1, 1.5},      // BlueSky
    }};
    // The value is the row index, so the rows must keep the order of WhiteBalance. User1 is 6 and
    // falls outside, as do negative values, which are rejected before the cast.
    if (whiteBalance >= 0 && whiteBalance < static_cast<int>(kPresets.size())) {
        return kPresets[static_cast<std::size_t>(whiteBalance)];
    }
    return std::nullopt;
}

}  // namespace ox
