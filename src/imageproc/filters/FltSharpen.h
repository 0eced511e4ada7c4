// The filter that sharpens a Mono8 or RGBx888Packed image, in colour either on all three colour bytes or on the
// luminance alone. It runs behind the Bayer filter, on the thread that delivers the image. The two scratch images
// belong to its stage and serve one run at a time.
#pragma once

#include <array>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class CFltSharpen final : public CFltBase {
public:
    // `planarImage` holds the Y, U and V planes, `rgbImage` the colour planes of the luminance method.
    CFltSharpen(CImageLayout2D* planarImage, CImageLayout2D* rgbImage);

    bool HasWork() const override { return IsEnabled(); }

    // True: colour images are sharpened in their luminance only.
    void SetYMethod(bool luminanceOnly) { m_yMethod = luminanceOnly; }

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    void RGBx888Packed_YMethod(CDriver* driver, const CImageLayout2D& source, CImageLayout2D& output);

    bool m_yMethod = false;
    std::array<int, 2> m_size{};  // of the current source
    CImageLayout2D* m_pPlanarImage;
    CImageLayout2D* m_pRGBImage;

    USAGE(CFltSharpen)
};

}  // namespace ox
