/*
 * Applies a master offset, then gains, then channel offsets to an image in place. DoExecute first
 * converts the percentages to counts of the image's range, then chooses by pixel format how
 * samples map to channels: single grey or mosaic samples, groups of four for packed 4:2:2,
 * separate planes, or pixels of three or four samples. As the master offset comes before the gain,
 * it is amplified with the signal, while the channel offsets are not.
 */
#include "imageproc/filters/FltGainOffsetKnee.h"

#include <cmath>

#include "driverbase/image/LayoutView.h"
#include "imageproc/filters/LineBlockSplit.h"
#include "platform/primitives/Arithmetic.h"

namespace ox {

namespace {

constexpr const char* kWhere = "ox::CFltGainOffsetKnee::DoExecute";
// Divides the product by 2^4, which undoes the factor of 16 that GainConstant applies by default;
// the two must change together. A gain of 1.5 becomes 24, and a sample of 100 gives 100 x 24 / 16
// = 150.
constexpr int kGainScale = 4;

// Where a group of four samples of packed 4:2:2 takes the constants of its channels.
constexpr std::array<int, 4> kYuyvOrder = {0, 1, 0, 2};
// With U first, the samples U, Y, V, Y take channels 1, 0, 2, 0. Neither order refers to channel
// 3.
constexpr std::array<int, 4> kUyvyOrder = {1, 0, 2, 0};

// Spreads channel constants over a group of samples: gains of {1.0, 1.2, 1.5, 1.0} in the order
// {0, 1, 0, 2} become {1.0, 1.2, 1.0, 1.5}.
template <class Value, class From>
std::array<Value, 4> inGroupOrder(const std::array<From, 4>& byChannel, const std::array<int, 4>& order) {
    std::array<Value, 4> grouped{};
    for (std::size_t j = 0; j < 4; ++j) {
        grouped[j] = static_cast<Value>(byChannel[static_cast<std::size_t>(order[j])]);
    }
    return grouped;
}

// One channel of grey, or one plane: `samples` wide, over all lines.
template <class Sample>
void multiplyPlane(Sample* data, int samples, int lines, int pitch, double gain, int max) {
    const Sample constant = CFltGainOffsetKnee::GainConstant<Sample>(gain);
    // The multiplication saturates at the limit of the sample type, not of the image's depth: in a
    // 10-bit image 800 x 1.5 = 1200 has to be cut to 1023. A gain of 1 or less cannot lift a value
    // over the maximum, and 8-bit or full 16-bit data is already limited by its type.
    const bool clip = sizeof(Sample) == 2 && max < 0xFFFF && gain > 1.0;
    const prim::ImageView<Sample> plane{data, pitch, samples, lines};
    forEachLineBlock(samples, lines, [&](int first, int count) {
        const prim::ImageView<Sample> block = plane.rows(first, count);
        CheckPrimitive(prim::multiplyConstants<Sample, 1>(block, {constant}, kGainScale), kWhere,
                       sizeof(Sample) == 1 ? "ippiMulC_8u_C1IRSfs" : "ippiMulC_16u_C1IRSfs");
        if (clip) {
            CheckPrimitive(prim::limitAbove<Sample, 1>(block, {static_cast<Sample>(max)}), kWhere,
                           "ippiThreshold_GT_16u_C1IR");
        }
    });
}

}  // namespace

// The formats listed here are those that the switch in DoExecute handles. A new one has to be
// added in both places, or the switch ends in its exception.
CFltGainOffsetKnee::CFltGainOffsetKnee() : CFltBase("GainOffsetKnee", false) {
    RegisterInputFormats({ibpfMono8,
                          ibpfMono10,
                          ibpfMono12,
                          ibpfMono14,
                          ibpfMono16,
                          ibpfRGBx888Planar,
                          ibpfRGB888Packed,
                          ibpfRGBx888Packed,
                          ibpfRGB101010Packed,
                          ibpfRGB121212Packed,
                          ibpfRGB141414Packed,
                          ibpfRGB161616Packed,
                          ibpfBGR888Packed,
                          ibpfYUV422Packed,
                          ibpfYUV422_10Packed,
                          ibpfYUV422_UYVYPacked,
                          ibpfYUV422_UYVY_10Packed,
                          ibpfYUV444_UYVPacked,
                          ibpfYUV444_UYV_10Packed,
                          ibpfYUV444Packed,
                          ibpfYUV444_10Packed,
                          ibpfYUV422Planar});
}

// Negative percentages give negative counts: for a maximum of 255, 10 % yields 25 and -10 % yields
// -25.
int CFltGainOffsetKnee::OffsetCounts(int max, double percent) {
    // The product first: 100 % of 255 is 255, where 255 / 100 x 100 falls just short.
    return static_cast<int>(std::trunc(max * percent / 100.0));
}

CImageLayout2D* CFltGainOffsetKnee::DoExecute(CDriver* /*driver*/, CProcHead* /*request*/, CImageLayout2D* image) {
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const int max = static_cast<int>(image->GetMaxChannelValue());
    const auto max16 = static_cast<std::uint16_t>(max);
    const int master = OffsetCounts(max, m_masterOffset_pc);
    ChannelOffsets offsets{};
    for (std::size_t c = 0; c < offsets.size(); ++c) {
        offsets[c] = OffsetCounts(max, m_offset_pc[c]);
    }
    std::int32_t parity = 0;
    // The parity is used only when the attribute is present; the 0 set above is never taken for a
    // mosaic's parity.
    const bool mosaic = image->GetAttribute(CImageLayout2D::baBayerMosaicParity, parity);
    std::uint8_t* data = image->GetDataPtr();
    // In bytes, and passed on in bytes to the 16-bit routines as well, although their data pointer
    // counts 16-bit samples.
    const int pitch = image->GetLinePitch(0);
    auto* words = reinterpret_cast<std::uint16_t*>(data);

    switch (const TImageBufferPixelFormat format = image->GetPixelFormat()) {
        case ibpfMono8:
            // The order matters: a sample of 100 with a master offset of 10, a gain of 2 and a
            // channel offset of 5 becomes (100 + 10) x 2 + 5 = 225.
            ApplyOffset_8u_C1(master, data, width, height, pitch);
            if (mosaic) {
                ApplyGain_8u_C4_Bayer_2Channels(*image, parity, m_gain);
                ApplyOffset_8u_Bayer(offsets, *image, parity);
            } else {
                // A grey image uses only channel 0. A gain of exactly 1 would change nothing, so
                // the pass over the image is saved.
                if (m_gain[0] != 1.0) {
                    multiplyPlane(data, width, height, pitch, m_gain[0], max);
                }
                ApplyOffset_8u_C1(offsets[0], data, width, height, pitch);
            }
            break;
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfMono16:
            // The same steps as for 8 bits, with the maximum of the depth added, since a 10-bit
            // image must stay within 1023 although its samples could hold 65535.
            ApplyOffset_16u_C1(master, words, width, height, pitch, max16);
            if (mosaic) {
                ApplyGain_16u_C4_Bayer_2Channels(*image, parity, m_gain);
                ApplyOffset_16u_Bayer(offsets, *image, parity);
            } else {
                if (m_gain[0] != 1.0) {
                    multiplyPlane(words, width, height, pitch, m_gain[0], max);
                }
                ApplyOffset_16u_C1(offsets[0], words, width, height, pitch, max16);
            }
            break;
        case ibpfYUV422Packed:
        case ibpfYUV422_UYVYPacked: {
            const std::array<int, 4>& order = format == ibpfYUV422Packed ? kYuyvOrder : kUyvyOrder;
            // Packed 4:2:2 has two samples per pixel, one Y and either U or V, so a line of 640
            // pixels is 1280 samples.
            ApplyOffset_8u_C1(master, data, 2 * width, height, pitch);
            ApplyGain_T_C4<std::uint8_t>(inGroupOrder<double>(m_gain, order), data, 2 * width, height, pitch, max);
            ApplyOffset_8u_C4(inGroupOrder<int>(offsets, order), data, 2 * width, height, pitch);
            break;
        }
        case ibpfYUV422_10Packed:
        case ibpfYUV422_UYVY_10Packed: {
            const std::array<int, 4>& order = format == ibpfYUV422_10Packed ? kYuyvOrder : kUyvyOrder;
            ApplyOffset_16u_C1(master, words, 2 * width, height, pitch, max16);
            ApplyGain_T_C4<std::uint16_t>(inGroupOrder<double>(m_gain, order), words, 2 * width, height, pitch, max);
            ApplyOffset_16u_C4(inGroupOrder<int>(offsets, order), words, 2 * width, height, pitch, max16);
            break;
        }
        case ibpfRGBx888Planar:
        case ibpfYUV422Planar:
            // A plane is worked over its whole pitch.
            for (int c = 0; c < image->GetChannelCount(); ++c) {
                // Each plane has its own start and pitch, as the U and V planes of 4:2:2 may be
                // narrower than Y. They have as many lines, so the one height serves for all.
                std::uint8_t* plane = data + image->GetChannelOffset(c);
                const int planePitch = image->GetLinePitch(c);
                // The pitch doubles as the sample count, which works because a sample here is one
                // byte; padding at the end of a line is changed along with the pixels.
                ApplyOffset_8u_C1(master, plane, planePitch, height, planePitch);
                if (m_gain[static_cast<std::size_t>(c)] != 1.0) {
                    multiplyPlane(plane, planePitch, height, planePitch, m_gain[static_cast<std::size_t>(c)], max);
                }
                ApplyOffset_8u_C1(offsets[static_cast<std::size_t>(c)], plane, planePitch, height, planePitch);
            }
            break;
        case ibpfRGBx888Packed:
            // Blue lies first in memory, so channel 0 goes to the third sample. The template
            // argument 4 steps over the fourth sample of each pixel, which keeps its value.
            Process_8u_Cx_Data<4>(*image, {2, 1, 0}, master, offsets, m_gain);
            break;
        case ibpfRGB888Packed:
            Process_8u_Cx_Data<3>(*image, {2, 1, 0}, master, offsets, m_gain);
            break;
        // Despite its name, ibpfBGR888Packed takes the constants in channel order, the first
        // sample getting channel 0, just as Y does in ibpfYUV444Packed.
        case ibpfBGR888Packed:
        case ibpfYUV444Packed:
            Process_8u_Cx_Data<3>(*image, {0, 1, 2}, master, offsets, m_gain);
            break;
        case ibpfYUV444_UYVPacked:
            // U comes first in memory: channel 0 goes to the second sample, channel 1 to the
            // first, and channel 2 stays third.
            Process_8u_Cx_Data<3>(*image, {1, 0, 2}, master, offsets, m_gain);
            break;
        case ibpfRGB101010Packed:
        case ibpfRGB121212Packed:
        case ibpfRGB141414Packed:
        case ibpfRGB161616Packed:
            Process_16u_C3_Data(*image, {2, 1, 0}, master, offsets, max16, m_gain);
            break;
        case ibpfYUV444_UYV_10Packed:
            Process_16u_C3_Data(*image, {1, 0, 2}, master, offsets, max16, m_gain);
            break;
        case ibpfYUV444_10Packed:
            Process_16u_C3_Data(*image, {0, 1, 2}, master, offsets, max16, m_gain);
            break;
        default:
            // Thrown before any sample is changed and before m_pCurrentOutput is set.
            throw EInvalidInputFormat(GetName());
    }
    m_pCurrentOutput = image;
    return image;
}

}  // namespace ox
