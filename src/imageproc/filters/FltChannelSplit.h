// The filter that re-arranges the channels of an image into one single-channel image: one below the other, side by
// side, or one channel only. A mosaic's channels are the four sample positions of its 2 x 2 cells. Its stage
// configures it on the application's thread; it runs on the thread that delivers the image.
#pragma once

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

enum TChannelSplitMode : int { csmVertical = 0, csmHorizontal = 1, csmExtractSingle = 2 };

class CFltChannelSplit final : public CFltBase {
public:
    CFltChannelSplit();

    // The format that the stages in front will deliver. Planar RGB split vertically is only described anew.
    void SetInputFormat(TImageBufferPixelFormat format) { m_InputFormat = format; }
    void SetMode(int mode, int channelIndex, bool deinterlace) {
        m_Mode = mode;
        m_ChannelIndex = channelIndex;
        m_DeinterlaceEnable = deinterlace;
    }

    bool HasWork() const override {
        return IsEnabled() && !(m_InputFormat == ibpfRGBx888Planar && m_Mode == csmVertical);
    }

    struct Size {
        int width, height;
    };
    // What a run makes of an image of this format and size, a mosaic or not: the format and the size after the
    // split and, when asked for, the deinterlacing.
    static TImageBufferPixelFormat OutputFormatFor(TImageBufferPixelFormat input);
    Size OutputSizeFor(TImageBufferPixelFormat input, int width, int height, bool mosaic) const;

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    Size splitSize(TImageBufferPixelFormat input, int width, int height, bool mosaic) const;
    int BoundedChannelIndex(TImageBufferPixelFormat input, bool mosaic) const;
    void DoExecuteChannelSplit(CImageLayout2D& input, CImageLayout2D& output) const;
    void DoExecuteExtractSingle(CImageLayout2D& input, CImageLayout2D& output) const;

    void CopyPackedBayerQuarter(const CImageLayout2D& source, CImageLayout2D& output, int quarter) const;
    void SplitBGR101010Packed_V2(const CImageLayout2D& source, CImageLayout2D& output, int only) const;

    TImageBufferPixelFormat m_InputFormat = ibpfAuto;
    int m_Mode = csmVertical;
    int m_ChannelIndex = 0;
    bool m_DeinterlaceEnable = false;

    USAGE(CFltChannelSplit)
};

}  // namespace ox
