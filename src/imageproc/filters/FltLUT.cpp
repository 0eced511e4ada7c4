/*
 * Replaces the samples of an image by the results of look-up tables. A constant list of routes
 * ties the pixel format to a sample layout and to the table for each sample; the two mode
 * parameters then settle the interpolation, and the image is worked through in blocks of lines.
 * The tables are read from the request's prepare message, so they must be there before the filter
 * runs. With an unknown mode the filter logs an error and passes the image on unchanged.
 */
#include "imageproc/filters/FltLUT.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "driverbase/image/LayoutView.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/LineBlockSplit.h"
#include "platform/primitives/LookUp.h"

namespace ox {

namespace {

enum class Kind { Mono8, Mono16, Bgrx8, Three8, Three16 };

// Which table acts on which sample of a pixel, and where a bad mode is reported.
struct Route {
    TImageBufferPixelFormat format;
    Kind kind;
    std::array<int, 3> luts;  // by sample; only the first for one channel
    const char* origin;
    // These two numbers go into the log text behind the origin: the first for a bad interpolation
    // mode, the second for a bad LUT mode.
    int interpolationPlace;
    int modePlace;
};

constexpr const char* kDoExecute = "ox::CFltLUT::DoExecute";
constexpr const char* kProcess16 = "ox::CFltLUT::Process_16u_C3_Data";
constexpr const char* kProcess8 = "ox::CFltLUT::Process_8u_C3_Data";

// The luts follow the order of the samples in memory. ibpfRGB888Packed has {3, 2, 1}, so its first
// sample goes through table 3, that of blue, while ibpfBGR888Packed begins with table 1. The
// formats here are the same as those registered in the constructor; one that is only registered
// would end in the exception of DoExecute.
constexpr Route kRoutes[] = {
    {ibpfMono8, Kind::Mono8, {0, 0, 0}, kDoExecute, 179, 188},
    {ibpfMono10, Kind::Mono16, {0, 0, 0}, kDoExecute, 215, 224},
    {ibpfMono12, Kind::Mono16, {0, 0, 0}, kDoExecute, 215, 224},
    {ibpfMono14, Kind::Mono16, {0, 0, 0}, kDoExecute, 215, 224},
    {ibpfMono16, Kind::Mono16, {0, 0, 0}, kDoExecute, 215, 224},
    {ibpfRGBx888Packed, Kind::Bgrx8, {3, 2, 1}, kDoExecute, 261, 270},
    {ibpfRGB888Packed, Kind::Three8, {3, 2, 1}, kProcess8, 364, 373},
    {ibpfBGR888Packed, Kind::Three8, {1, 2, 3}, kProcess8, 364, 373},
    {ibpfYUV444Packed, Kind::Three8, {1, 2, 3}, kProcess8, 364, 373},
    {ibpfYUV444_UYVPacked, Kind::Three8, {2, 1, 3}, kProcess8, 364, 373},
    {ibpfRGB101010Packed, Kind::Three16, {3, 2, 1}, kProcess16, 330, 339},
    {ibpfRGB121212Packed, Kind::Three16, {3, 2, 1}, kProcess16, 330, 339},
    {ibpfRGB141414Packed, Kind::Three16, {3, 2, 1}, kProcess16, 330, 339},
    {ibpfRGB161616Packed, Kind::Three16, {3, 2, 1}, kProcess16, 330, 339},
    {ibpfYUV444_10Packed, Kind::Three16, {1, 2, 3}, kProcess16, 330, 339},
    {ibpfYUV444_UYV_10Packed, Kind::Three16, {2, 1, 3}, kProcess16, 330, 339},
};

// A format stands in the list once, so the first match is the only one. Null means that there is
// no route.
const Route* routeOf(TImageBufferPixelFormat format) {
    for (const Route& route : kRoutes) {
        if (route.format == format) {
            return &route;
        }
    }
    return nullptr;
}

// Channels is the number of samples in a pixel, Used the number of tables. They differ for Bgrx8,
// where four samples meet three tables and the last sample has none.
template <class Sample, int Channels, int Used>
void lookUpBlocks(const CImageLayout2D& image, const std::array<prim::LevelTable, Used>& tables,
                  prim::Interpolation interpolation) {
    const prim::ImageView<Sample> view = viewOf<Sample>(image);
    // The callback narrows the view to the lines of its block. It captures the view and the tables
    // by reference, so it must not be kept beyond this call.
    forEachLineBlock(view.width, view.height, [&](int first, int lines) {
        CheckPrimitive(prim::lookUp<Sample, Channels, Used>(view.rows(first, lines), tables, interpolation),
                       "ox::ippLUTFunctionCall", "pFn");
    });
}

}  // namespace

CFltLUT::CFltLUT() : CFltBase("LUT", false) {
    RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfBGR888Packed, ibpfRGB888Packed,
                          ibpfRGBx888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed, ibpfRGB141414Packed,
                          ibpfRGB161616Packed, ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed, ibpfYUV444Packed,
                          ibpfYUV444_10Packed});
}

const std::vector<std::int32_t>& CFltLUT::IdentityLevels() {
    // Built on the first call and kept until the program ends. The language makes this
    // initialisation safe when several threads arrive at once, and the returned reference stays
    // valid.
    static const std::vector<std::int32_t> levels = [] {
        std::vector<std::int32_t> all(65536);
        std::iota(all.begin(), all.end(), 0);
        return all;
    }();
    return levels;
}

CImageLayout2D* CFltLUT::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    const TImageBufferPixelFormat format = image->GetPixelFormat();
    SetOutputFormat(format);
    const Route* route = routeOf(format);
    if (route == nullptr) {
        throw EInvalidInputFormat(GetName());
    }
    // Both the driver and its log writer may be missing; a bad mode then goes unreported.
    const auto log = [driver](const char* text, const Route& where, int place, int value) {
        if (driver != nullptr && driver->GetLogWriter() != nullptr) {
            driver->GetLogWriter()->writeError(text, where.origin, place, value);
        }
    };
    // Stays empty for an unknown mode, and that alone decides below whether the image is touched.
    std::optional<prim::Interpolation> interpolation;
    const bool interpolated = m_params.lutMode == static_cast<int>(LUTMode::Interpolated);
    if (interpolated) {
        switch (static_cast<LUTInterpolationMode>(m_params.interpolationMode)) {
            case LUTInterpolationMode::Threshold:
                interpolation = prim::Interpolation::Threshold;
                break;
            case LUTInterpolationMode::Linear:
                interpolation = prim::Interpolation::Linear;
                break;
            case LUTInterpolationMode::Cubic:
                interpolation = prim::Interpolation::Cubic;
                break;
            default:
                log("%s(%d): Unsupported LUT interpolation mode(%d).\n", *route, route->interpolationPlace,
                    m_params.interpolationMode);
        }
    } else if (m_params.lutMode == static_cast<int>(LUTMode::Gamma) ||
               m_params.lutMode == static_cast<int>(LUTMode::Direct)) {
        // With the identity levels each sample value has a level of its own, so nothing lies
        // between two levels: a table {5, 9, 7} turns 1 into 9. The interpolation mode is not
        // looked at here.
        interpolation = prim::Interpolation::Threshold;
    } else {
        log("%s(%d): Unsupported LUT mode(%d).\n", *route, route->modePlace, m_params.lutMode);
    }
    if (interpolation) {
        const CPrepareMsg& message = request->m_prepareMsg;
        const auto tableOf = [&](int lut) {
            const std::vector<int>& values = message.m_LUTValues[static_cast<std::size_t>(lut)];
            // Both branches must be lvalues of the same vector type, because a conversion would
            // make a temporary whose data is gone once the lambda returns. A direct table of 256
            // values gets min(256, 65536) = 256 levels, which are 0 to 255.
            const std::vector<int>& levels =
                interpolated ? message.m_LUTLevels[static_cast<std::size_t>(lut)] : IdentityLevels();
            // A table longer than its levels uses only the values that have one.
            return prim::LevelTable{values.data(), levels.data(),
                                    static_cast<int>(std::min(values.size(), levels.size()))};
        };
        // The one-channel routes name table 0 three times; only the first of the three is handed
        // on for them.
        const std::array<prim::LevelTable, 3> three = {tableOf(route->luts[0]), tableOf(route->luts[1]),
                                                       tableOf(route->luts[2])};
        switch (route->kind) {
            case Kind::Mono8:
                lookUpBlocks<std::uint8_t, 1, 1>(*image, {three[0]}, *interpolation);
                break;
            case Kind::Mono16:
                lookUpBlocks<std::uint16_t, 1, 1>(*image, {three[0]}, *interpolation);
                break;
            case Kind::Bgrx8:
                lookUpBlocks<std::uint8_t, 4, 3>(*image, three, *interpolation);
                break;
            case Kind::Three8:
                lookUpBlocks<std::uint8_t, 3, 3>(*image, three, *interpolation);
                break;
            case Kind::Three16:
                lookUpBlocks<std::uint16_t, 3, 3>(*image, three, *interpolation);
                break;
        }
    }
    m_pCurrentOutput = image;
    return image;
}

}  // namespace ox
