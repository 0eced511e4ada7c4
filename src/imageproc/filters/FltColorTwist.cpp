/*
 * Applies a 3 x 4 colour matrix to an image in place, line block by line block. The rows are
 * stored first; a run then copies them as floats into the channel order of the pixel format and
 * picks the primitive that fits the sample size and layout. Single-channel images pass through
 * unchanged. The matrix starts as all zeros, so its rows have to be set before a run, or colour
 * images come out as zero.
 */
#include "imageproc/filters/FltColorTwist.h"

#include "driverbase/image/LayoutView.h"
#include "imageproc/filters/LineBlockSplit.h"
#include "platform/primitives/Arithmetic.h"
#include "platform/primitives/ColourTwist.h"

namespace ox {

namespace {

constexpr const char* kWhere = "ox::CFltColorTwist::DoExecute";

}  // namespace

CFltColorTwist::CFltColorTwist() : CFltBase("ColorTwist", false) {
    RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono12Packed_V1, ibpfMono12Packed_V2, ibpfMono14,
                          ibpfMono16, ibpfBGR888Packed, ibpfRGB888Packed, ibpfRGBx888Packed, ibpfRGB101010Packed,
                          ibpfRGB121212Packed, ibpfRGB141414Packed, ibpfRGB161616Packed, ibpfRGBx888Planar});
}

void CFltColorTwist::SetRow(int row, double c0, double c1, double c2, double c3) {
    if (row >= 0 && row < 3) {
        m_twist[static_cast<std::size_t>(row)] = {c0, c1, c2, c3};
    }
}

CImageLayout2D* CFltColorTwist::DoExecute(CDriver* /*driver*/, CProcHead* /*request*/, CImageLayout2D* image) {
    const TImageBufferPixelFormat format = image->GetPixelFormat();
    m_pCurrentOutput = image;
    // A single channel has no colours to mix. Returning here also keeps the mono formats
    // registered above from reaching the throwing default case below.
    if (image->GetChannelCount() == 1) {
        return image;
    }
    // The matrix is meant for blue, green, red; pixels that hold red first see it reversed.
    prim::TwistMatrix twist;
    const bool redFirst = format == ibpfBGR888Packed;
    for (int i = 0; i < 3; ++i) {
        // Rows and columns are both turned round, because the order of the outputs and that of the
        // inputs change together. For red-first pixels twist[0][0] comes from m_twist[2][2], red's
        // own weight, and twist[0][2] from m_twist[2][0], the weight of blue in red.
        const auto& row = m_twist[static_cast<std::size_t>(redFirst ? 2 - i : i)];
        for (int j = 0; j < 3; ++j) {
            twist[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                static_cast<float>(row[static_cast<std::size_t>(redFirst ? 2 - j : j)]);
        }
        // The offset belongs to the output channel, so it follows its row but stays in column 3.
        twist[static_cast<std::size_t>(i)][3] = static_cast<float>(row[3]);
    }
    // Each pixel depends on its own samples alone, so the image can be cut between any two lines
    // without changing the result.
    const auto blocks = [&](const auto& process) { forEachLineBlock(image->GetWidth(), image->GetHeight(), process); };
    switch (format) {
        case ibpfRGBx888Packed:
            blocks([&](int first, int lines) {
                CheckPrimitive(
                    prim::colourTwist<std::uint8_t, 4>(viewOf<std::uint8_t>(*image).rows(first, lines), twist), kWhere,
                    "ippiColorTwist32f_8u_AC4IR");
            });
            break;
        case ibpfRGB888Packed:
        case ibpfBGR888Packed:
            blocks([&](int first, int lines) {
                CheckPrimitive(
                    prim::colourTwist<std::uint8_t, 3>(viewOf<std::uint8_t>(*image).rows(first, lines), twist), kWhere,
                    "ippiColorTwist32f_8u_C3IR");
            });
            break;
        case ibpfRGBx888Planar:
            // The planes hold red, green and blue.
            blocks([&](int first, int lines) {
                // Passing plane 2 first gives the primitive blue, green, red, the order of the
                // matrix, so no reversal is needed here.
                CheckPrimitive(prim::colourTwist({viewOf<std::uint8_t>(*image, 2).rows(first, lines),
                                                  viewOf<std::uint8_t>(*image, 1).rows(first, lines),
                                                  viewOf<std::uint8_t>(*image, 0).rows(first, lines)},
                                                 twist),
                               kWhere, "ippiColorTwist32f_8u_IP3R");
            });
            break;
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed: {
            const auto maximum = static_cast<std::uint16_t>(image->GetMaxChannelValue());
            blocks([&](int first, int lines) {
                const prim::ImageView<std::uint16_t> block = viewOf<std::uint16_t>(*image).rows(first, lines);
                CheckPrimitive(prim::colourTwist<std::uint16_t, 3>(block, twist), kWhere, "ippiColorTwist32f_16u_C3IR");
                // Results saturate at 16 bits; a shallower depth has its own limit.
                if (format != ibpfRGB161616Packed) {
                    // The limit is the same for all three channels, so the block is treated as one
                    // channel of triple width: 640 pixels become 1920 samples. With a maximum of
                    // 1023, a result of 1500 becomes 1023.
                    CheckPrimitive(prim::limitAbove<std::uint16_t, 1>(block.withWidth(block.width * 3), {maximum}),
                                   kWhere, "ippiThreshold_GT_16u_C1IR");
                }
            });
            break;
        }
        default:
            throw EInvalidInputFormat(GetName());
    }
    return image;
}

}  // namespace ox
