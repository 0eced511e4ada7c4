// The filter that turns an image by an angle in degrees, counter-clockwise as it is seen, into a new image large
// enough for the whole turned picture; samples are taken by nearest neighbour, and what the picture does not cover
// is black. Its stage configures it on the application's thread; it runs on the thread that delivers the image.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class CFltRotate final : public CFltBase {
public:
    CFltRotate();

    bool HasWork() const override { return IsEnabled(); }

    // Taken as it is: 720 and -30 are valid angles.
    void SetAngle(double angle) { m_angle = angle; }

    // The size of the turned image for an input of this one's size. A null pointer skips that value.
    void GetOutputDimension(const CImageLayout2D& image, std::uint32_t* width, std::uint32_t* height) const;

private:
    struct Geometry {
        int width, height;
        double xShift, yShift;
    };

    Geometry outputGeometry(int width, int height) const;
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;
    void Turn(const CImageLayout2D& source, CImageLayout2D& output, const Geometry& geometry) const;

    double m_angle = 0.0;

    USAGE(CFltRotate)
};

}  // namespace ox
