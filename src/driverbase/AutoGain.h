// The measuring half of the automatic gain and exposure control: the mean grey value of an area of a
// raw image, run through the controller and turned into the factor by which the brightness should
// change. It runs on the camera's acquisition thread, one image after the other.
#pragma once

#include <cstdint>

#include "driverbase/PidController.h"
#include "driverbase/image/PixelFormat.h"

namespace ox {

class CImageLayout2D;

struct AutoControlAoi {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A single-channel raw image in memory that someone else owns.
struct GreyImage {
    const std::uint8_t* data = nullptr;
    int linePitch = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TImageBufferPixelFormat format = ibpfMono8;
    int bytesPerPixel = 1;
};

class CAutoGain : public CPidController {
public:
    CAutoGain();

    void SetAOI(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
    const AutoControlAoi& GetAOI() const { return m_aoi; }

    // Fits the area into the image, measures it and answers the correction factor: above 1 while the
    // image is too dark, below 1 while it is too bright. A format of more than two bytes a pixel is not
    // measured and answers 1, and so does an empty image. A failing mean throws EImageProcessing.
    double Calculate(CImageLayout2D* image);
    double Calculate(const GreyImage& image);

    // The number of this call, counting from 0.
    std::uint32_t NextCall() { return m_calls++; }

    // The mean over the area, which must lie inside the image.
    static double MeanGrey(const GreyImage& image, const AutoControlAoi& aoi);

private:
    void fitAoi(std::uint32_t imageWidth, std::uint32_t imageHeight);

    AutoControlAoi m_aoi;
    std::uint32_t m_calls = 0;
    const CImageLayout2D* m_image = nullptr;
};

}  // namespace ox
