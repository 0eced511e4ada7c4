// The filter that puts the pixels of a multi-tap sensor, which arrive interleaved tap by tap, back into natural
// order. Its stage gives it the tap geometry on the application's thread; it runs on the thread that delivers the
// image.
#pragma once

#include <vector>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class CFltTapSort final : public CFltBase {
public:
    CFltTapSort();

    bool HasWork() const override { return IsEnabled() && !m_inPlace; }

    void SetTapGeometryX(int x) { m_tapGeometryX = x; }
    void SetTapGeometryY(int y) { m_tapGeometryY = y; }
    // In place, the image is sorted in its own buffer through a copy of one line.
    void SetInPlace(bool inPlace) { m_inPlace = inPlace; }

    // Where the pixels of one tap go: start column and line (from 0), and the steps between them.
    struct Tap {
        int column, columnStep;
        int line, lineStep;
    };
    struct TapLayout {
        std::vector<Tap> taps;  // empty for a geometry without a layout
        int tapRows = 1;        // 2 when the taps also divide the lines
    };
    static TapLayout BuildTapLayout(int geometryX, int geometryY, int width, int height);

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    int m_tapGeometryX = 0;
    int m_tapGeometryY = 0;
    bool m_inPlace = false;

    USAGE(CFltTapSort)
};

}  // namespace ox
