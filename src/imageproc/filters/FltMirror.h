// The filter that flips the request's image in place, top to bottom, left to right or both: with one mode for the
// whole image or a mode for each channel. A flipped mosaic gets the parity that its first pixels now have. The
// mirror stage configures it on the application's thread; it runs on the thread that delivers the image, and uses
// the stage's one-channel scratch image for the length of a run.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

enum class MirrorMode : std::uint32_t { Off = 0, TopDown = 1, LeftRight = 2, Both = 3 };

class CFltMirror final : public CFltBase {
public:
    using ChannelModes = std::array<std::uint32_t, 3>;  // grey, red or Y; green or U; blue or V

    explicit CFltMirror(CImageLayout2D* channelImage);

    // The result is the source itself.
    bool HasWork() const override { return false; }

    void SetChannelModes(const ChannelModes& modes) { m_channelModes = modes; }

    // Parities 0 GR/BG, 1 RG/GB, 2 BG/GR, 3 GB/RG; a parity outside these becomes -1 once a swap applies.
    static int RemapBayerParity(int parity, bool topDown, bool leftRight);

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    void ApplyFilter(CImageLayout2D& image, std::uint32_t mode);
    void MirrorChannels(CDriver* driver, CImageLayout2D& image);

    CImageLayout2D* m_pChannelImage;
    ChannelModes m_channelModes{};

    USAGE(CFltMirror)
};

}  // namespace ox
