#include "imageproc/filters/FltSharpen.h"

#include "driverbase/BufferInstallationScope.h"
#include "driverbase/image/LayoutView.h"
#include "imageproc/filters/SharpenKernel.h"
#include "platform/primitives/Channels.h"
#include "platform/primitives/Chroma.h"
#include "platform/primitives/Colour.h"

namespace ox {

namespace {

using Bytes = prim::ImageView<std::uint8_t>;

void check(prim::Status status, const char* where, const char* routine) {
    if (status != prim::Status::Ok) {
        ThrowInternalException(where, prim::code(status), std::string("(") + routine + ")");
    }
}

// Plane `index` of the scratch image, as planes of one byte a pixel, each width x height after the one before.
Bytes scratchPlane(const CImageLayout2D& scratch, int index, int width, int height) {
    std::uint8_t* data = scratch.GetDataPtr();
    return {data != nullptr ? data + std::ptrdiff_t{index} * width * height : nullptr, width, width, height};
}

}  // namespace

CFltSharpen::CFltSharpen(CImageLayout2D* planarImage, CImageLayout2D* rgbImage)
    : CFltBase("Sharpen", false), m_pPlanarImage(planarImage), m_pRGBImage(rgbImage) {
    RegisterInputFormats({ibpfMono8, ibpfRGBx888Packed});
}

CImageLayout2D* CFltSharpen::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    m_size = {image->GetWidth(), image->GetHeight()};
    const TImageBufferPixelFormat format = image->GetPixelFormat();
    SetOutputFormat(format);
    if (format != ibpfMono8 && format != ibpfRGBx888Packed) {
        throw EInvalidOutputFormat(std::string("Invalid output format(") + GetPixelFormatName(*image) +
                                   ") reached filter " + GetName());
    }
    CImageLayout2D& output = InstallOutput(driver, request, *image, format, m_size[0], m_size[1]);
    if (format == ibpfMono8) {
        check(sharpen3x3<1, 1>(viewOf<const std::uint8_t>(*image), viewOf<std::uint8_t>(output)),
              "ox::CFltSharpen::Mono8", "ippiFilterSharpen_8u_C1R");
    } else if (m_yMethod) {
        RGBx888Packed_YMethod(driver, *image, output);
    } else {
        check(sharpen3x3<4, 3>(viewOf<const std::uint8_t>(*image), viewOf<std::uint8_t>(output)),
              "ox::CFltSharpen::RGBx888Packed", "ippiFilterSharpen_8u_AC4R");
    }
    image->UnlockBuffer();
    m_pCurrentOutput = &output;
    return &output;
}

// The bytes go to the colour conversion as they are, so it takes the first byte for red and the third for blue.
// The sharpened luminance goes to scratch memory, so that the source stays as it was if a step fails.
void CFltSharpen::RGBx888Packed_YMethod(CDriver* driver, const CImageLayout2D& source, CImageLayout2D& output) {
    constexpr const char* kWhere = "ox::CFltSharpen::RGBx888Packed_YMethod";
    const int width = m_size[0];
    const int height = m_size[1];
    const BufferInstallationScope planes(driver, m_pPlanarImage, ibpfYUV444Planar, width, height);
    const BufferInstallationScope colours(driver, m_pRGBImage, ibpfRGBx888Packed, width, height);

    // Four planes in the colour scratch (c), three in the planar one (p).
    const std::array<Bytes, 4> c = {
        scratchPlane(*m_pRGBImage, 0, width, height), scratchPlane(*m_pRGBImage, 1, width, height),
        scratchPlane(*m_pRGBImage, 2, width, height), scratchPlane(*m_pRGBImage, 3, width, height)};
    const std::array<Bytes, 3> p = {scratchPlane(*m_pPlanarImage, 0, width, height),
                                    scratchPlane(*m_pPlanarImage, 1, width, height),
                                    scratchPlane(*m_pPlanarImage, 2, width, height)};

    check(prim::split<std::uint8_t, 4>(viewOf<const std::uint8_t>(source), {c[0], c[1], c[2], c[3]}), kWhere,
          "ippiCopy_8u_AC4C3R");
    check(prim::rgbToYuv({c[0], c[1], c[2]}, {p[0], p[1], p[2]}), kWhere, "ippiRGBToYUV422_8u_C3P3R");
    // 4:2:2: each pair of pixels shares its chroma.
    check(prim::subsampleChroma<std::uint8_t>(p[1], p[2], c[3], prim::Rounding::Nearest), kWhere,
          "ippiRGBToYUV422_8u_C3P3R");
    check(prim::upsampleChroma<std::uint8_t>(c[3], p[1], p[2], 128), kWhere, "ippiYUV422ToRGB_8u_P3AC4R");
    check(sharpen3x3<1, 1>(p[0], c[0]), "ox::CFltSharpen::Mono8", "ippiFilterSharpen_8u_C1R");
    check(prim::yuvToRgb({c[0], p[1], p[2]}, {c[1], c[2], c[3]}), kWhere, "ippiYUV422ToRGB_8u_P3AC4R");
    // The conversion has no fourth byte: 0, as the plain method writes inside.
    check(prim::mergeWithFourth({c[1], c[2], c[3]}, viewOf<std::uint8_t>(output), 0), kWhere,
          "ippiYUV422ToRGB_8u_P3AC4R");
}

}  // namespace ox
