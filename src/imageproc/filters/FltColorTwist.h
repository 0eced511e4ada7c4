// The filter that multiplies every pixel of a colour image, in place, by a 3 x 4 colour matrix: three weights and
// an offset for each output channel. Its stage writes the matrix while it prepares a request, and the filter runs on
// the thread that delivers the same request's image.
#pragma once

#include <array>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class CFltColorTwist final : public CFltBase {
public:
    // Row i gives channel i in the order blue, green, red: the weights of blue, green and red, then the offset, in
    // units of the image's samples.
    using Twist = std::array<std::array<double, 4>, 3>;

    CFltColorTwist();

    bool HasWork() const override { return false; }

    // Rows outside 0 to 2 are ignored.
    void SetRow(int row, double c0, double c1, double c2, double c3);
    const Twist& GetTwist() const { return m_twist; }

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    Twist m_twist{};

    USAGE(CFltColorTwist)
};

}  // namespace ox
