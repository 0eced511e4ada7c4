// The filter that shifts every channel of an image by a master offset and an offset of its own, both in percent of
// full scale, and multiplies it by its gain, in place. It has no knee curve. Its stage sets the values while it
// prepares a request, and the filter runs on the thread that delivers the same request's image.
//
// Its pixel routines, which the Bayer filter also uses for its white balance, each change an image in place by
// per-channel constants: offsets in counts of the image's range, and gains in steps of 1/16. Results saturate at the
// limits of the sample type, and 16-bit results are then clipped to the largest value of the image's depth. Any
// thread may call them, on different images at a time. All throw EImageProcessing when a primitive fails.
#pragma once

#include <array>
#include <cstdint>

#include "driverbase/image/ImageLayout.h"
#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class CFltGainOffsetKnee final : public CFltBase {
public:
    // Offset by channel: 0 grey, red or Y; 1 green or U, or the green of a mosaic's red lines; 2 blue or V; 3 the
    // green of a mosaic's blue lines.
    using ChannelOffsets = std::array<int, 4>;
    using ChannelGains = std::array<double, 4>;
    // Where the constant of channel c goes in a pixel of three samples: {2, 1, 0} for blue-first memory.
    using ChannelMapping = std::array<int, 3>;

    CFltGainOffsetKnee();

    bool HasWork() const override { return false; }

    void SetGains(const ChannelGains& gains) { m_gain = gains; }
    // In percent of the largest value of the image's depth.
    void SetOffsets(double masterOffset_pc, const std::array<double, 4>& offsets_pc) {
        m_masterOffset_pc = masterOffset_pc;
        m_offset_pc = offsets_pc;
    }
    const ChannelGains& GetGains() const { return m_gain; }

    // A percentage of full scale in counts, truncated toward zero.
    static int OffsetCounts(int max, double percent);

    // Offsets of one value, or of one for each sample of a group of four (4:2:2 pixel pairs, four Bayer pixels of
    // a line). `samplesPerLine` need not be a multiple of four; the samples left over take the constants in order.
    static void ApplyOffset_8u_C1(int offset, std::uint8_t* data, int samplesPerLine, int lines, int pitch);
    static void ApplyOffset_16u_C1(int offset, std::uint16_t* data, int samplesPerLine, int lines, int pitch,
                                   std::uint16_t max);
    static void ApplyOffset_8u_C4(const std::array<int, 4>& offsets, std::uint8_t* data, int samplesPerLine, int lines,
                                  int pitch);
    static void ApplyOffset_16u_C4(const std::array<int, 4>& offsets, std::uint16_t* data, int samplesPerLine,
                                   int lines, int pitch, std::uint16_t max);

    // Offsets in sample order for pixels of three samples; with `PixelSamples` 4 the fourth is left alone.
    template <int PixelSamples>
    static void ApplyOffset_8u_C3(const std::array<int, 3>& offsets, CImageLayout2D& image);
    static void ApplyOffset_16u_C3(const std::array<int, 3>& offsets, CImageLayout2D& image);

    // A mosaic of that parity, both line types.
    static void ApplyOffset_8u_Bayer(const ChannelOffsets& offsets, CImageLayout2D& image, int parity);
    static void ApplyOffset_16u_Bayer(const ChannelOffsets& offsets, CImageLayout2D& image, int parity);
    // One line type: the first starts at byte 0, the second one line further.
    static void ApplyOffset_8u_C4_Bayer_2Channels(const ChannelOffsets& offsets, CImageLayout2D& image, int parity,
                                                  int startOffset, bool firstLineType);
    static void ApplyOffset_16u_C4_Bayer_2Channels(const ChannelOffsets& offsets, CImageLayout2D& image, int parity,
                                                   int startOffset, bool firstLineType);

    // Gains for each sample of a group of four.
    template <class Sample>
    static void ApplyGain_T_C4(const ChannelGains& gains, Sample* data, int samplesPerLine, int lines, int pitch,
                               int max);
    // A mosaic's gains by channel, {red, green, blue, green} as the Bayer filter gives them.
    static void ApplyGain_8u_C4_Bayer_2Channels(CImageLayout2D& image, int parity, const ChannelGains& gains);
    static void ApplyGain_16u_C4_Bayer_2Channels(CImageLayout2D& image, int parity, const ChannelGains& gains);
    template <class Sample>
    static void ApplyGain_T_C4_Bayer_2Channels(CImageLayout2D& image, int parity, const ChannelGains& gains,
                                               int startOffset, bool firstLineType);

    // Pixels of three samples: the master offset, then the gains, then the offsets of the channels. Gains of
    // exactly 1 are not applied.
    template <int PixelSamples>
    static void Process_8u_Cx_Data(CImageLayout2D& image, const ChannelMapping& mapping, int masterOffset,
                                   const ChannelOffsets& offsets, const ChannelGains& gains);
    static void Process_16u_C3_Data(CImageLayout2D& image, const ChannelMapping& mapping, int masterOffset,
                                    const ChannelOffsets& offsets, std::uint16_t max, const ChannelGains& gains);

    // The four constants of a line type, [a, b, a, b] for its even and odd columns; for a parity outside 0 to 3
    // `pattern` is left as it is.
    static void BuildBayerOffsetPattern(std::array<int, 4>& pattern, const ChannelOffsets& offsets, int parity,
                                        bool firstLineType);
    template <class Sample>
    static void BuildBayerGainPattern(std::array<Sample, 4>& pattern, const ChannelGains& gains, int parity,
                                      double factor, bool firstLineType);
    static int GetBayerLineCount(int height, bool firstLineType) {
        return height / 2 + (firstLineType ? height % 2 : 0);
    }

    // The constant of a gain: 16 is a gain of 1. It saturates at the largest value of the sample type.
    template <class Sample>
    static Sample GainConstant(double gain, double factor = 16.0);

    // Gain and offset per sample in plain arithmetic, from the top left: the master offset is added before the gain.
    // Gains and offsets are given for the channels 0, 1, 3 and 2, in this order.
    static void ApplyGainOffsetScalar_Bayer(std::uint8_t* data, int pitch, int height, int width, int parity,
                                            const std::array<double, 4>& gains, int masterOffset,
                                            const std::array<int, 4>& offsets, int bits);

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    ChannelGains m_gain{1.0, 1.0, 1.0, 1.0};
    double m_masterOffset_pc = 0.0;
    std::array<double, 4> m_offset_pc{};

    USAGE(CFltGainOffsetKnee)
};

}  // namespace ox
