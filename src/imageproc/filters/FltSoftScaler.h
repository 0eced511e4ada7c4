// The filter that resamples an image to the size its stage sets, keeping the format: nearest neighbour, linear or
// cubic. It belongs to one request number; its stage configures it on the application's thread, and it runs on the
// thread that delivers the image.
#pragma once

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"
#include "platform/primitives/Resize.h"

namespace ox {

enum class ScalerInterpolation : int { NearestNeighbor = 0, Linear = 1, Cubic = 2 };

class CFltSoftScaler final : public CFltBase {
public:
    CFltSoftScaler();

    // A scaler that is on always delivers a new image, also at the size of its source.
    bool HasWork() const override { return IsEnabled(); }

    // Another value keeps the interpolation as it is.
    void SetInterpolationMode(int mode);
    prim::Interpolation GetInterpolation() const { return m_interpolation; }
    void SetOutputSize(int width, int height) {
        m_width = width;
        m_height = height;
    }
    void GetOutputSize(int* width, int* height) const;

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    void Resample(const CImageLayout2D& source, CImageLayout2D& output) const;

    prim::Interpolation m_interpolation = prim::Interpolation::Nearest;
    int m_width = 0;
    int m_height = 0;

    USAGE(CFltSoftScaler)
};

}  // namespace ox
