/*
 * Measures the mean grey value of an area of a raw image and turns it into a brightness correction
 * factor by way of the inherited PID controller. SetAOI stores the wanted area, Calculate fits it
 * to the image, MeanGrey picks the reader that suits the pixel format, and Update supplies the
 * controller output from which the factor is formed. The controller keeps its state between calls,
 * so the result depends on earlier images too.
 */
#include "driverbase/AutoGain.h"

#include "driverbase/image/ImageLayout.h"
#include "platform/primitives/Mean.h"

namespace ox {

namespace {

constexpr double kSampleTime = 0.05;

// The packed 12-bit formats put two pixels into three bytes; they differ in where the low nibble of
// the odd pixel goes.
template <bool LowNibbleFirst>
std::uint32_t packed12(const std::uint8_t* data, std::uint64_t index) {
    // Points at the first byte that holds bits of the pixel. Pixel 4 starts at byte 6, the first
    // of its triple, and pixel 5 at byte 7, the middle byte that both share.
    const std::uint8_t* pixel = data + index + index / 2;
    if (index % 2 == 0) {
        return (std::uint32_t{pixel[0]} << 4) | (pixel[1] >> 4);
    }
    if constexpr (LowNibbleFirst) {
        // With the bytes AB C1 23 the even pixel is 0xABC in both formats; the odd one is 0x123
        // here and 0x231 in the other branch.
        return (std::uint32_t{pixel[0] & 0x0Fu} << 8) | pixel[1];
    } else {
        return (std::uint32_t{pixel[1]} << 4) | (pixel[0] & 0x0Fu);
    }
}

// The line pitch plays no part: the pixels of a packed image are numbered through all of its lines.
template <std::uint32_t (*Read)(const std::uint8_t*, std::uint64_t)>
double packedMean(const GreyImage& image, const AutoControlAoi& aoi) {
    // 32 bits could overflow after about a million pixels of value 4095.
    std::uint64_t sum = 0;
    for (std::uint64_t y = aoi.y; y < std::uint64_t{aoi.y} + aoi.height; ++y) {
        for (std::uint64_t x = aoi.x; x < std::uint64_t{aoi.x} + aoi.width; ++x) {
            sum += Read(image.data, y * image.width + x);
        }
    }
    // Divides by the area, so an empty one must be turned away beforehand, as Calculate does.
    return static_cast<double>(sum) / (static_cast<double>(aoi.width) * aoi.height);
}

template <class Sample>
double primitiveMean(const GreyImage& image, const AutoControlAoi& aoi, const char* primitiveName) {
    const prim::ImageView<const Sample> view{
        reinterpret_cast<const Sample*>(image.data + std::uint64_t{aoi.x} * sizeof(Sample) +
                                        std::uint64_t{aoi.y} * image.linePitch),
        image.linePitch, static_cast<int>(aoi.width), static_cast<int>(aoi.height)};
    double result = 0.0;
    if (const prim::Status status = prim::mean(view, result); status != prim::Status::Ok) {
        ThrowInternalException("ox::CAutoGain::Calculate", prim::code(status), std::string("(") + primitiveName + ")");
    }
    return result;
}

}  // namespace

CAutoGain::CAutoGain() {
    SetSampleTime(kSampleTime);
}

void CAutoGain::SetAOI(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    m_aoi = {x, y, width, height};
}

double CAutoGain::Calculate(CImageLayout2D* image) {
    m_image = image;
    const GreyImage grey{image->GetDataPtr(),
                         image->GetLinePitch(0),
                         static_cast<std::uint32_t>(image->GetWidth()),
                         static_cast<std::uint32_t>(image->GetHeight()),
                         image->GetPixelFormat(),
                         image->GetBytesPerPixel()};
    return Calculate(grey);
}

double CAutoGain::Calculate(const GreyImage& image) {
    // The fitted area is written back to m_aoi, so GetAOI reports it from here on.
    fitAoi(image.width, image.height);
    // Nothing to measure: an empty area would only feed a NaN into the controller.
    if ((image.bytesPerPixel != 1 && image.bytesPerPixel != 2) || m_aoi.width == 0 || m_aoi.height == 0) {
        return 1.0;
    }
    const double measured = MeanGrey(image, m_aoi);
    const double u = Update(measured);
    // An output of 0 gives 1. With a setpoint of 128, an output of 64 gives 2 and one of -128
    // gives 0.5.
    return GetSetpoint() / (GetSetpoint() - u);
}

double CAutoGain::MeanGrey(const GreyImage& image, const AutoControlAoi& aoi) {
    switch (image.format) {
        case ibpfMono12Packed_V1:
            return packedMean<&packed12<true>>(image, aoi);
        case ibpfMono12Packed_V2:
            return packedMean<&packed12<false>>(image, aoi);
        default:
            return image.bytesPerPixel == 1 ? primitiveMean<std::uint8_t>(image, aoi, "prim::mean, 8 bit")
                                            : primitiveMean<std::uint16_t>(image, aoi, "prim::mean, 16 bit");
    }
}

// Keeps the size of the area where possible and moves it instead: offset 600 with extent 200 in a
// total of 640 becomes offset 440.
void CAutoGain::fitAoi(std::uint32_t imageWidth, std::uint32_t imageHeight) {
    const auto fit = [](std::uint32_t& offset, std::uint32_t& extent, std::uint32_t total) {
        if (extent > total) {
            offset = 0;
            extent = total;
        }
        if (std::uint64_t{offset} + extent > total) {
            offset = total - extent;
        }
    };
    fit(m_aoi.x, m_aoi.width, imageWidth);
    fit(m_aoi.y, m_aoi.height, imageHeight);
}

}  // namespace ox
