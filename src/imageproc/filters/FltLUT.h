// The filter that maps every sample of an image, in place, through per-channel look-up tables. The tables travel
// with the request: its stage puts them into the request's prepare message, and the filter reads them there on each
// image. LUT 0 acts on grey, 1 on red or Y, 2 on green or U, 3 on blue or V. Runs on the thread that delivers the
// image; the stage sets the two modes while it prepares the same request.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

// Values of "LUTMode".
enum class LUTMode : int { Interpolated = 0, Gamma = 1, Direct = 2 };
// Values of "LUTInterpolationMode".
enum class LUTInterpolationMode : int { Threshold = 0, Linear = 1, Cubic = 2 };

class CFltLUT final : public CFltBase {
public:
    CFltLUT();

    bool HasWork() const override { return false; }

    void SetLUTMode(int mode) { m_params.lutMode = mode; }
    void SetInterpolationMode(int mode) { m_params.interpolationMode = mode; }
    int GetLUTMode() const { return m_params.lutMode; }
    int GetInterpolationMode() const { return m_params.interpolationMode; }

    // 0, 1, ..., 65535: the levels of a table whose entry k is the result for the value k.
    static const std::vector<std::int32_t>& IdentityLevels();

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    struct Params {
        int lutMode = static_cast<int>(LUTMode::Interpolated);
        int interpolationMode = static_cast<int>(LUTInterpolationMode::Linear);
    };
    Params m_params;

    USAGE(CFltLUT)
};

}  // namespace ox
