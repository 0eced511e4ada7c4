/*
 * Adds offsets to samples and multiplies them by gains, in place, for 8-bit and 16-bit images. The
 * public routines turn their arguments into one constant per sample position, and the templates
 * above them run these constants over the image block by block through the primitives, finishing
 * by hand what does not fill a group of four. Mosaic images go through twice, once for each line
 * type, with a step of two lines. The Process routines chain master offset, gains and channel
 * offsets in that order, and each step limits its result before the next one reads it.
 * ApplyGainOffsetScalar_Bayer instead computes the whole formula per pixel in double.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "foundation/Clamp.h"
#include "foundation/Error.h"
#include "imageproc/filters/FltGainOffsetKnee.h"
#include "imageproc/filters/LineBlockSplit.h"
#include "platform/primitives/Arithmetic.h"

namespace ox {

namespace {

using prim::ImageView;

// A gain of 1.5 becomes the constant 24, and the product is scaled down by 4 bits again. Gains are
// therefore resolved in steps of 0.0625.
constexpr int kGainScale = 4;  // constants count sixteenths
constexpr double kGainFactor = 1 << kGainScale;
// Four samples hold the two-column mosaic pattern twice, so every group starts at the same phase.
constexpr int kGroup = 4;

// Turns any status but Ok into an internal exception that carries the routine, the status code and
// the name of the primitive.
void check(prim::Status status, const char* routine, const char* primitive) {
    if (status != prim::Status::Ok) {
        ThrowInternalException(std::string("ox::CFltGainOffsetKnee::") + routine, prim::code(status),
                               std::string("(") + primitive + ")");
    }
}

// Held as int so that it compares directly with the `max` arguments and with sums that exceed the
// sample type.
template <class Sample>
constexpr int kTypeMax = std::numeric_limits<Sample>::max();

// Picks the primitive's name for the error text by sample size; it has no influence on which
// primitive runs.
template <class Sample>
const char* typed(const char* bytes, const char* words) {
    return sizeof(Sample) == 1 ? bytes : words;
}

// The lines of a region, `step` bytes apart, in the blocks of the line-block split. A region without pixels is
// left alone: a mosaic of one line has no second line type, and a short line no group of four.
template <class Sample, class Process>
void forEachBlock(Sample* data, int step, int width, int lines, const Process& process) {
    if (data == nullptr || width < 1 || lines < 1) {
        return;
    }
    // The width counts pixels as the primitive sees them: whole groups for four-channel calls,
    // single samples for one-channel calls.
    const ImageView<Sample> region{data, step, width, lines};
    forEachLineBlock(width, lines, [&](int first, int count) { process(region.rows(first, count)); });
}

// Negative offsets give 0, so calling it with the offset and with its negation fills the add or
// the subtract constant, never both. For 8-bit samples, 300 gives 255 and 0, and -5 gives 0 and 5.
template <class Sample>
Sample constantOf(int offset) {
    // An offset beyond the sample type moves every sample to its limit, as the largest constant does.
    return static_cast<Sample>(std::clamp(offset, 0, kTypeMax<Sample>));
}

// The samples of each line behind its last whole group of four.
template <class Sample, class Change>
void forEachLeftover(Sample* data, int step, int samplesPerLine, int lines, const Change& change) {
    // With 10 samples, two groups cover 0 to 7 and the loop handles 8 and 9. As `first` is a
    // multiple of four, x - first is the sample's place in the pattern.
    const int first = samplesPerLine / kGroup * kGroup;
    for (int y = 0; y < lines; ++y) {
        Sample* line = ImageView<Sample>{data, step, samplesPerLine, lines}.row(y);
        for (int x = first; x < samplesPerLine; ++x) {
            line[x] = change(line[x], x - first);
        }
    }
}

// Both passes of a routine with one offset for each sample of a group of four: positive offsets are added, then
// negative ones subtracted; `max` below the type's limit clips the sums.
template <class Sample>
void offsetGroups(const std::array<int, 4>& offsets, Sample* data, int step, int samplesPerLine, int lines, int max,
                  const char* routine) {
    // Offsets {5, -3, 0, 300} on 8-bit samples become add {5, 0, 0, 255} and subtract {0, 3, 0,
    // 0}.
    std::array<Sample, 4> add{};
    std::array<Sample, 4> subtract{};
    for (int j = 0; j < kGroup; ++j) {
        add[j] = constantOf<Sample>(offsets[j]);
        subtract[j] = constantOf<Sample>(-offsets[j]);
    }
    const int groups = samplesPerLine / kGroup;
    // A pass whose constants are all zero would change nothing, so it is skipped.
    if (std::any_of(add.begin(), add.end(), [](Sample c) { return c > 0; })) {
        // Each group of four samples is handed over as one pixel of four channels, which gives
        // every sample its own constant.
        forEachBlock(data, step, groups, lines, [&](ImageView<Sample> block) {
            check(prim::addConstants<Sample, 4, 4>(block, add), routine,
                  typed<Sample>("ippiAddC_8u_C4IRSfs", "ippiAddC_16u_C4IRSfs"));
        });
        // The sum is formed in int and limited before the cast, so it can't wrap around in the
        // sample type.
        forEachLeftover(data, step, samplesPerLine, lines,
                        [&](Sample s, int j) { return static_cast<Sample>(std::min(int{s} + add[j], max)); });
        // Needed for images that use fewer bits than the sample type holds: at 12 bits, 4090 + 10
        // = 4100 still fits 16 bits and has to be brought back to 4095. The limit is the same for
        // every sample, so this runs over single samples and needs no groups.
        if (max < kTypeMax<Sample>) {
            forEachBlock(data, step, samplesPerLine, lines, [&](ImageView<Sample> block) {
                check(prim::limitAbove<Sample, 1>(block, {static_cast<Sample>(max)}), routine,
                      "ippiThreshold_GT_16u_C1IR");
            });
        }
    }
    // Subtracting can't exceed `max`, so this pass has no limit step; its floor is 0.
    if (std::any_of(subtract.begin(), subtract.end(), [](Sample c) { return c > 0; })) {
        forEachBlock(data, step, groups, lines, [&](ImageView<Sample> block) {
            check(prim::subtractConstants<Sample, 4, 4>(block, subtract), routine,
                  typed<Sample>("ippiSubC_8u_C4IRSfs", "ippiSubC_16u_C4IRSfs"));
        });
        // The comparison comes first so that 3 - 5 gives 0 and not a wrapped value.
        forEachLeftover(data, step, samplesPerLine, lines,
                        [&](Sample s, int j) { return static_cast<Sample>(s > subtract[j] ? s - subtract[j] : 0); });
    }
}

// One constant for all samples makes groups and leftovers unnecessary. An offset of 0 takes
// neither branch and leaves the data untouched.
template <class Sample>
void offsetSingle(int offset, Sample* data, int samplesPerLine, int lines, int pitch, int max, const char* routine) {
    if (offset > 0) {
        const Sample constant = constantOf<Sample>(offset);
        forEachBlock(data, pitch, samplesPerLine, lines, [&](ImageView<Sample> block) {
            check(prim::addConstants<Sample, 1>(block, {constant}), routine,
                  typed<Sample>("ippiAddC_8u_C1IRSfs", "ippiAddC_16u_C1IRSfs"));
            // The limit runs on the block just added to, inside the same callback, and is left out
            // when the sample type's own maximum is the limit.
            if (max < kTypeMax<Sample>) {
                check(prim::limitAbove<Sample, 1>(block, {static_cast<Sample>(max)}), routine,
                      "ippiThreshold_GT_16u_C1IR");
            }
        });
    } else if (offset < 0) {
        const Sample constant = constantOf<Sample>(-offset);
        forEachBlock(data, pitch, samplesPerLine, lines, [&](ImageView<Sample> block) {
            check(prim::subtractConstants<Sample, 1>(block, {constant}), routine,
                  typed<Sample>("ippiSubC_8u_C1IRSfs", "ippiSubC_16u_C1IRSfs"));
        });
    }
}

// Pixels of three samples, and perhaps a fourth that stays as it is.
template <class Sample, int PixelSamples>
void offsetPixels(const std::array<int, 3>& offsets, CImageLayout2D& image, const char* routine, const char* add,
                  const char* subtract) {
    // The constants are in the order of the samples in memory, not of the logical channels; the
    // Process routines reorder theirs through the mapping first.
    std::array<Sample, 3> plus{};
    std::array<Sample, 3> minus{};
    for (int c = 0; c < 3; ++c) {
        plus[c] = constantOf<Sample>(offsets[c]);
        minus[c] = constantOf<Sample>(-offsets[c]);
    }
    const auto any = [](const std::array<Sample, 3>& constants) {
        return std::any_of(constants.begin(), constants.end(), [](Sample c) { return c > 0; });
    };
    auto* data = reinterpret_cast<Sample*>(image.GetDataPtr());
    // Taken from the image, unlike the routines on bare pointers, which get their limit from the
    // caller or the type.
    const int max = static_cast<int>(image.GetMaxChannelValue());
    if (any(plus)) {
        forEachBlock(data, image.GetLinePitch(0), image.GetWidth(), image.GetHeight(), [&](ImageView<Sample> block) {
            check(prim::addConstants<Sample, PixelSamples, 3>(block, plus), routine, add);
            if (max < kTypeMax<Sample>) {
                const Sample limit = static_cast<Sample>(max);
                // Three limits for three samples: a fourth sample is left out here just as it was
                // in the addition.
                check(prim::limitAbove<Sample, PixelSamples, 3>(block, {limit, limit, limit}), routine,
                      "ippiThreshold_GT_16u_C3IR");
            }
        });
    }
    // A channel has a nonzero constant in one of the two arrays at most, so no sample is both
    // raised and lowered.
    if (any(minus)) {
        forEachBlock(data, image.GetLinePitch(0), image.GetWidth(), image.GetHeight(), [&](ImageView<Sample> block) {
            check(prim::subtractConstants<Sample, PixelSamples, 3>(block, minus), routine, subtract);
        });
    }
}

// The line type of a mosaic: its first line, the distance to its next and its number of lines.
struct LineType {
    std::uint8_t* start;
    // In bytes and twice the line pitch, which skips the lines of the other type.
    int step;
    int lines;
};

// The start offset is in bytes: 0 for the first line type, one line pitch for the second. With a
// pitch of 640 the second type starts at byte 640 and advances by 1280.
LineType lineTypeOf(CImageLayout2D& image, int startOffset, bool firstLineType) {
    std::uint8_t* base = image.GetDataPtr();
    // A null base stays null instead of becoming a small nonzero address, so the null test in
    // forEachBlock still recognises it.
    return {base != nullptr ? base + startOffset : nullptr, 2 * image.GetLinePitch(0),
            CFltGainOffsetKnee::GetBayerLineCount(image.GetHeight(), firstLineType)};
}

template <class Sample>
void offsetBayerLineType(const CFltGainOffsetKnee::ChannelOffsets& offsets, CImageLayout2D& image, int parity,
                         int startOffset, bool firstLineType, const char* routine) {
    // Starts at zero because a parity outside 0 to 3 leaves the pattern unwritten; the offsets are
    // then all zero and the lines stay as they are.
    std::array<int, 4> pattern{};
    CFltGainOffsetKnee::BuildBayerOffsetPattern(pattern, offsets, parity, firstLineType);
    const LineType type = lineTypeOf(image, startOffset, firstLineType);
    offsetGroups<Sample>(pattern, reinterpret_cast<Sample*>(type.start), type.step, image.GetWidth(), type.lines,
                         static_cast<int>(image.GetMaxChannelValue()), routine);
}

template <class Sample>
void multiplyGroups(const std::array<Sample, 4>& constants, Sample* data, int step, int samplesPerLine, int lines,
                    int max, bool clip, const char* routine) {
    // Whole groups go to the primitive, which multiplies by the constants and scales down by
    // kGainScale bits.
    forEachBlock(data, step, samplesPerLine / kGroup, lines, [&](ImageView<Sample> block) {
        check(prim::multiplyConstants<Sample, 4, 4>(block, constants, kGainScale), routine, "pMulFunc");
    });
    forEachLeftover(data, step, samplesPerLine, lines, [&](Sample s, int j) {
        // The same constants in double for the rest of the line: sample 101 with constant 24 gives
        // 2424 / 16 = 151.5, stored as 151.
        return static_cast<Sample>(std::trunc(ox::clamp<double>(s * constants[j] / kGainFactor, 0.0, max)));
    });
    // The caller sets `clip` when a constant exceeds one; otherwise no product can be larger than
    // its sample and the extra pass is saved.
    if (clip && max < kTypeMax<Sample>) {
        forEachBlock(data, step, samplesPerLine, lines, [&](ImageView<Sample> block) {
            check(prim::limitAbove<Sample, 1>(block, {static_cast<Sample>(max)}), routine, "pThreshFunc");
        });
    }
}

}  // namespace

template <class Sample>
Sample CFltGainOffsetKnee::GainConstant(double gain, double factor) {
    // Truncates and never rounds up: 1.99 * 16 = 31.84 gives 31. Clamping comes before the cast,
    // since converting a double outside the target's range is undefined. For 8-bit samples the
    // constant ends at 255, a gain of 15.9375; negative gains give 0.
    return static_cast<Sample>(std::clamp(std::trunc(gain * factor), 0.0, static_cast<double>(kTypeMax<Sample>)));
}

// The template is defined in this source file, so the two sample types are instantiated explicitly
// for callers elsewhere.
template std::uint8_t CFltGainOffsetKnee::GainConstant<std::uint8_t>(double, double);
template std::uint16_t CFltGainOffsetKnee::GainConstant<std::uint16_t>(double, double);

void CFltGainOffsetKnee::BuildBayerOffsetPattern(std::array<int, 4>& pattern, const ChannelOffsets& offsets, int parity,
                                                 bool firstLineType) {
    // The channels of the even and the odd columns of each line type, by parity.
    static constexpr int kColumns[4][2][2] = {
        {{1, 0}, {2, 3}},
        {{0, 1}, {3, 2}},
        {{2, 3}, {1, 0}},
        {{3, 2}, {0, 1}},
    };
    // The pattern keeps what the caller put in it, so callers must initialise it.
    if (parity < 0 || parity > 3) {
        return;
    }
    const auto& columns = kColumns[parity][firstLineType ? 0 : 1];
    // The pair of columns is written twice to fill a group. With offsets {10, 20, 30, 40} and
    // parity 0, the first line type gets {20, 10, 20, 10} and the second {30, 40, 30, 40}.
    pattern = {offsets[columns[0]], offsets[columns[1]], offsets[columns[0]], offsets[columns[1]]};
}

template <class Sample>
void CFltGainOffsetKnee::BuildBayerGainPattern(std::array<Sample, 4>& pattern, const ChannelGains& gains, int parity,
                                               double factor, bool firstLineType) {
    if (parity < 0 || parity > 3) {
        return;
    }
    // The arrangement of the offsets, with indices for values.
    std::array<int, 4> channels{};
    // Passing the indices as offsets returns the channel number for each place, so the table
    // exists once and offsets and gains can't drift apart. Parity 0 gives {1, 0, 1, 0} for the
    // first line type.
    BuildBayerOffsetPattern(channels, {0, 1, 2, 3}, parity, firstLineType);
    for (int j = 0; j < kGroup; ++j) {
        // Gains {1, 1.5, 2, 1} with those channels and a factor of 16 become {24, 16, 24, 16}.
        pattern[j] = GainConstant<Sample>(gains[channels[j]], factor);
    }
}

template void CFltGainOffsetKnee::BuildBayerGainPattern<std::uint8_t>(std::array<std::uint8_t, 4>&, const ChannelGains&,
                                                                      int, double, bool);
template void CFltGainOffsetKnee::BuildBayerGainPattern<std::uint16_t>(std::array<std::uint16_t, 4>&,
                                                                       const ChannelGains&, int, double, bool);

// Takes no maximum: the limit is that of the type, so no separate limit step runs.
void CFltGainOffsetKnee::ApplyOffset_8u_C1(int offset, std::uint8_t* data, int samplesPerLine, int lines, int pitch) {
    offsetSingle<std::uint8_t>(offset, data, samplesPerLine, lines, pitch, kTypeMax<std::uint8_t>, "ApplyOffset_8u_C1");
}

// `max` is the highest value of the image's bit depth, which may lie below 65535; sums are cut to
// it.
void CFltGainOffsetKnee::ApplyOffset_16u_C1(int offset, std::uint16_t* data, int samplesPerLine, int lines, int pitch,
                                            std::uint16_t max) {
    offsetSingle<std::uint16_t>(offset, data, samplesPerLine, lines, pitch, max, "ApplyOffset_16u_C1");
}

// The offsets belong to sample positions modulo four within a line, whatever the samples mean.
void CFltGainOffsetKnee::ApplyOffset_8u_C4(const std::array<int, 4>& offsets, std::uint8_t* data, int samplesPerLine,
                                           int lines, int pitch) {
    offsetGroups<std::uint8_t>(offsets, data, pitch, samplesPerLine, lines, kTypeMax<std::uint8_t>,
                               "ApplyOffset_8u_C4");
}

void CFltGainOffsetKnee::ApplyOffset_16u_C4(const std::array<int, 4>& offsets, std::uint16_t* data, int samplesPerLine,
                                            int lines, int pitch, std::uint16_t max) {
    offsetGroups<std::uint16_t>(offsets, data, pitch, samplesPerLine, lines, max, "ApplyOffset_16u_C4");
}

// PixelSamples is the distance between pixels in samples, 3 or 4; three offsets apply in either
// case.
template <int PixelSamples>
void CFltGainOffsetKnee::ApplyOffset_8u_C3(const std::array<int, 3>& offsets, CImageLayout2D& image) {
    offsetPixels<std::uint8_t, PixelSamples>(offsets, image, "ApplyOffset_8u_C3", "pAddFunc", "pSubFunc");
}

template void CFltGainOffsetKnee::ApplyOffset_8u_C3<3>(const std::array<int, 3>&, CImageLayout2D&);
template void CFltGainOffsetKnee::ApplyOffset_8u_C3<4>(const std::array<int, 3>&, CImageLayout2D&);

void CFltGainOffsetKnee::ApplyOffset_16u_C3(const std::array<int, 3>& offsets, CImageLayout2D& image) {
    offsetPixels<std::uint16_t, 3>(offsets, image, "ApplyOffset_16u_C3", "ippiAddC_16u_C3IRSfs",
                                   "ippiSubC_16u_C3IRSfs");
}

void CFltGainOffsetKnee::ApplyOffset_8u_C4_Bayer_2Channels(const ChannelOffsets& offsets, CImageLayout2D& image,
                                                           int parity, int startOffset, bool firstLineType) {
    offsetBayerLineType<std::uint8_t>(offsets, image, parity, startOffset, firstLineType,
                                      "ApplyOffset_8u_C4_Bayer_2Channels");
}

void CFltGainOffsetKnee::ApplyOffset_16u_C4_Bayer_2Channels(const ChannelOffsets& offsets, CImageLayout2D& image,
                                                            int parity, int startOffset, bool firstLineType) {
    offsetBayerLineType<std::uint16_t>(offsets, image, parity, startOffset, firstLineType,
                                       "ApplyOffset_16u_C4_Bayer_2Channels");
}

// Two calls cover the mosaic: the lines from the first one on, then those from the second one on,
// each with its own pair of channels.
void CFltGainOffsetKnee::ApplyOffset_8u_Bayer(const ChannelOffsets& offsets, CImageLayout2D& image, int parity) {
    ApplyOffset_8u_C4_Bayer_2Channels(offsets, image, parity, 0, true);
    ApplyOffset_8u_C4_Bayer_2Channels(offsets, image, parity, image.GetLinePitch(0), false);
}

void CFltGainOffsetKnee::ApplyOffset_16u_Bayer(const ChannelOffsets& offsets, CImageLayout2D& image, int parity) {
    ApplyOffset_16u_C4_Bayer_2Channels(offsets, image, parity, 0, true);
    ApplyOffset_16u_C4_Bayer_2Channels(offsets, image, parity, image.GetLinePitch(0), false);
}

template <class Sample>
void CFltGainOffsetKnee::ApplyGain_T_C4(const ChannelGains& gains, Sample* data, int samplesPerLine, int lines,
                                        int pitch, int max) {
    std::array<Sample, 4> constants{};
    for (int j = 0; j < kGroup; ++j) {
        constants[j] = GainConstant<Sample>(gains[j]);
    }
    // Tests the constants and not the gains, so a gain that truncates to one counts as one: 1.05 *
    // 16 = 16.8 gives 16 and the image isn't touched.
    const auto unit = [](Sample c) { return c == kGainFactor; };
    if (std::all_of(constants.begin(), constants.end(), unit)) {
        return;
    }
    // One raised sample in the group is enough to need the limit pass, which then covers all
    // samples.
    const bool raises = std::any_of(constants.begin(), constants.end(), [](Sample c) { return c > kGainFactor; });
    multiplyGroups<Sample>(constants, data, pitch, samplesPerLine, lines, max, raises, "ApplyGain_T_C4");
}

template void CFltGainOffsetKnee::ApplyGain_T_C4<std::uint8_t>(const ChannelGains&, std::uint8_t*, int, int, int, int);
template void CFltGainOffsetKnee::ApplyGain_T_C4<std::uint16_t>(const ChannelGains&, std::uint16_t*, int, int, int,
                                                                int);

template <class Sample>
void CFltGainOffsetKnee::ApplyGain_T_C4_Bayer_2Channels(CImageLayout2D& image, int parity, const ChannelGains& gains,
                                                        int startOffset, bool firstLineType) {
    std::array<Sample, 4> constants{};
    BuildBayerGainPattern<Sample>(constants, gains, parity, kGainFactor, firstLineType);
    // The first two constants suffice, because the pattern repeats them in places 2 and 3.
    if (constants[0] == kGainFactor && constants[1] == kGainFactor) {
        return;
    }
    const LineType type = lineTypeOf(image, startOffset, firstLineType);
    const bool raises = constants[0] > kGainFactor || constants[1] > kGainFactor;
    multiplyGroups<Sample>(constants, reinterpret_cast<Sample*>(type.start), type.step, image.GetWidth(), type.lines,
                           static_cast<int>(image.GetMaxChannelValue()), raises, "ApplyGain_T_C4_Bayer_2Channels");
}

// The line types are independent, so one may be skipped for unit gains while the other is
// multiplied.
void CFltGainOffsetKnee::ApplyGain_8u_C4_Bayer_2Channels(CImageLayout2D& image, int parity, const ChannelGains& gains) {
    ApplyGain_T_C4_Bayer_2Channels<std::uint8_t>(image, parity, gains, 0, true);
    ApplyGain_T_C4_Bayer_2Channels<std::uint8_t>(image, parity, gains, image.GetLinePitch(0), false);
}

void CFltGainOffsetKnee::ApplyGain_16u_C4_Bayer_2Channels(CImageLayout2D& image, int parity,
                                                          const ChannelGains& gains) {
    ApplyGain_T_C4_Bayer_2Channels<std::uint16_t>(image, parity, gains, 0, true);
    ApplyGain_T_C4_Bayer_2Channels<std::uint16_t>(image, parity, gains, image.GetLinePitch(0), false);
}

template <int PixelSamples>
void CFltGainOffsetKnee::Process_8u_Cx_Data(CImageLayout2D& image, const ChannelMapping& mapping, int masterOffset,
                                            const ChannelOffsets& offsets, const ChannelGains& gains) {
    // The master offset is equal for the three colours and needs no mapping. It has to precede the
    // gains, which also amplify it: 150 with master offset 100, gain 0.5 and channel offset 10
    // gives 250, then 125, then 135.
    ApplyOffset_8u_C3<PixelSamples>({masterOffset, masterOffset, masterOffset}, image);
    // The fourth gain isn't consulted, since three constants are all this routine applies.
    if (gains[0] != 1.0 || gains[1] != 1.0 || gains[2] != 1.0) {
        std::array<std::uint8_t, 3> constants{};
        for (int c = 0; c < 3; ++c) {
            // mapping[c] is the place of channel c within the pixel: with {2, 1, 0}, the gain of
            // channel 0 lands in constant 2. The mapping must reach all three places, because a
            // constant left at 0 would erase its sample.
            constants[mapping[c]] = GainConstant<std::uint8_t>(gains[c]);
        }
        forEachBlock(image.GetDataPtr(), image.GetLinePitch(0), image.GetWidth(), image.GetHeight(),
                     [&](ImageView<std::uint8_t> block) {
                         check(prim::multiplyConstants<std::uint8_t, PixelSamples, 3>(block, constants, kGainScale),
                               "Process_8u_Cx_Data", "pMulFunc");
                     });
    }
    std::array<int, 3> channelOffsets{};
    for (int c = 0; c < 3; ++c) {
        channelOffsets[mapping[c]] = offsets[c];
    }
    // Comes last so that the gains don't scale the channel offsets.
    ApplyOffset_8u_C3<PixelSamples>(channelOffsets, image);
}

template void CFltGainOffsetKnee::Process_8u_Cx_Data<3>(CImageLayout2D&, const ChannelMapping&, int,
                                                        const ChannelOffsets&, const ChannelGains&);
template void CFltGainOffsetKnee::Process_8u_Cx_Data<4>(CImageLayout2D&, const ChannelMapping&, int,
                                                        const ChannelOffsets&, const ChannelGains&);

void CFltGainOffsetKnee::Process_16u_C3_Data(CImageLayout2D& image, const ChannelMapping& mapping, int masterOffset,
                                             const ChannelOffsets& offsets, std::uint16_t max,
                                             const ChannelGains& gains) {
    ApplyOffset_16u_C3({masterOffset, masterOffset, masterOffset}, image);
    if (gains[0] != 1.0 || gains[1] != 1.0 || gains[2] != 1.0) {
        std::array<std::uint16_t, 3> constants{};
        for (int c = 0; c < 3; ++c) {
            constants[mapping[c]] = GainConstant<std::uint16_t>(gains[c]);
        }
        // A limit is needed when products can exceed the image's maximum yet still fit 16 bits,
        // which takes fewer than 16 bits of depth and a gain above one.
        const bool clip = image.GetChannelBitDepth() < 16 && (gains[0] > 1.0 || gains[1] > 1.0 || gains[2] > 1.0);
        forEachBlock(reinterpret_cast<std::uint16_t*>(image.GetDataPtr()), image.GetLinePitch(0), image.GetWidth(),
                     image.GetHeight(), [&](ImageView<std::uint16_t> block) {
                         check(prim::multiplyConstants<std::uint16_t, 3, 3>(block, constants, kGainScale),
                               "Process_16u_C3_Data", "ippiMulC_16u_C3IRSfs");
                         // Must happen before the channel offsets: at 12 bits, 3000 * 2 = 6000 is
                         // cut to 4095, and an offset of -100 then gives 3995. Unlimited, it would
                         // give 5900, as subtracting has no upper limit of its own.
                         if (clip) {
                             check(prim::limitAbove<std::uint16_t, 3>(block, {max, max, max}), "Process_16u_C3_Data",
                                   "ippiThreshold_GT_16u_C3IR");
                         }
                     });
    }
    std::array<int, 3> channelOffsets{};
    for (int c = 0; c < 3; ++c) {
        channelOffsets[mapping[c]] = offsets[c];
    }
    ApplyOffset_16u_C3(channelOffsets, image);
}

// Works with the exact gains instead of sixteenths, and limits nothing between the steps, so its
// results can differ from those of the block routines.
void CFltGainOffsetKnee::ApplyGainOffsetScalar_Bayer(std::uint8_t* data, int pitch, int height, int width, int parity,
                                                     const std::array<double, 4>& gains, int masterOffset,
                                                     const std::array<int, 4>& offsets, int bits) {
    // The place in the given order of the channel of each phase: green-red, red, blue, green-blue.
    static constexpr int kPlaceOfPhase[4] = {1, 0, 3, 2};
    // The largest value of the bit depth, for example 4095 for 12 bits.
    const double max = (1 << bits) - 1;
    const auto change = [&](auto* line, int x, int y) {
        // The column flips bit 0 of the phase and the line flips bit 1. At parity 0 the first line
        // reads places 1, 0 and the second 3, 2. Places 2 and 3 are thus swapped against the
        // channel numbers of BuildBayerOffsetPattern, so gains and offsets in that order can't be
        // passed on unchanged.
        const int place = kPlaceOfPhase[(parity ^ (x % 2) ^ (2 * (y % 2))) & 3];
        // Sample 100 with master offset 10, gain 1.5 and offset -20 gives 1.5 * 110 - 20 = 145.
        const double value = gains[place] * (line[x] + masterOffset) + offsets[place];
        // The value is brought into 0 to `max` while still a double, so the cast to the sample
        // type is always in range.
        line[x] =
            static_cast<std::remove_reference_t<decltype(line[x])>>(std::min(max, std::trunc(std::max(0.0, value))));
    };
    for (int y = 0; y < height; ++y) {
        // The pitch is in bytes for either sample size, so the row is found on the byte pointer
        // before any cast.
        std::uint8_t* row = data + std::ptrdiff_t{y} * pitch;
        for (int x = 0; x < width; ++x) {
            // Up to 8 bits a sample takes one byte, above that two; the generic lambda deduces its
            // sample type from the pointer it gets here.
            if (bits <= 8) {
                change(row, x, y);
            } else {
                change(reinterpret_cast<std::uint16_t*>(row), x, y);
            }
        }
    }
}

}  // namespace ox
