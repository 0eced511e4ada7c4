/*
 * Changes the sample depth of whole images by shifts, between buffers that the caller has already
 * laid out. Narrowing to 8 bits shifts inside the source and then converts, while widening
 * converts into the destination and shifts there. The kernel between 16-bit samples works in one
 * buffer and is the only one that gives its image a new format. Nothing is kept between calls, and
 * errors carry the name of the kernel that met them.
 */
#include <string>

#include "foundation/Error.h"
#include "imageproc/convert/Conversion.h"
#include "imageproc/convert/FltFormatConvert.h"
#include "imageproc/filters/LineBlockSplit.h"
#include "platform/primitives/Depth.h"

namespace ox {

namespace {

constexpr const char* kOrigin = "ox::CFltFormatConvert::";
// The code of a refused argument, as opposed to the status of a failed step.
constexpr int kArgumentError = -1;

std::string origin(const char* kernel) {
    return std::string(kOrigin) + kernel;
}

// The width counts samples, so a caller with three interleaved channels passes three times the
// pixel width. A const layout still yields writable samples, which Mono16ToMono8 relies on.
template <class Sample>
prim::ImageView<Sample> samplesOf(const CImageLayout2D* image, int width, int height) {
    return {reinterpret_cast<Sample*>(image->GetDataPtr()), image->GetLinePitch(0), width, height};
}

// Both bounds are allowed values. The prefix goes ahead of the message, as in ": Invalid shift
// value: 9, valid range: -8 ... 8".
void checkShift(int shift, int lowest, int highest, const char* kernel, const char* prefix = "") {
    if (shift < lowest || shift > highest) {
        ThrowInternalException(origin(kernel), kArgumentError,
                               std::string(prefix) + "Invalid shift value: " + std::to_string(shift) +
                                   ", valid range: " + std::to_string(lowest) + " ... " + std::to_string(highest));
    }
}

}  // namespace

void CFltFormatConvert::Mono16ToMono8(const CImageLayout2D* source, CImageLayout2D* destination, int width, int height,
                                      int shift) {
    // Checked before any pixel is touched, because the first pass already changes the source.
    checkShift(shift, 0, 8, "Mono16ToMono8");
    const prim::ImageView<std::uint16_t> from = samplesOf<std::uint16_t>(source, width, height);
    // The source keeps its shifted samples.
    checkConversion(prim::shift<std::uint16_t, std::uint16_t>(from, from, -shift), "ippiRShiftC_16u_C1IR",
                    "Mono16ToMono8");
    // This pass shifts nothing and only narrows with saturation: a sample of 300 ends as 255 after
    // a shift of 0, and as 150 after a shift of 1.
    checkConversion(
        prim::shift<std::uint16_t, std::uint8_t>(from, samplesOf<std::uint8_t>(destination, width, height), 0),
        "ippiConvert_16u8u_C1R", "Mono16ToMono8");
}

void CFltFormatConvert::Mono8ToMono16(const CImageLayout2D* source, CImageLayout2D* destination, int width, int height,
                                      int shift) {
    const prim::ImageView<std::uint16_t> to = samplesOf<std::uint16_t>(destination, width, height);
    checkConversion(
        prim::shift<std::uint8_t, std::uint16_t>(samplesOf<const std::uint8_t>(source, width, height), to, 0),
        "ippiConvert_8u16u_C1R", "Mono8ToMono16");
    // The destination already holds the widened samples here, so a refused shift leaves them there
    // unshifted. Within the range no bits are lost: 255 shifted by 8 is 65280.
    checkShift(shift, 0, 8, "Mono8ToMono16");
    checkConversion(prim::shift<std::uint16_t, std::uint16_t>(to, to, shift), "ippiLShiftC_16u_C1IR", "Mono8ToMono16");
}

void CFltFormatConvert::Mono16ToMono16(CImageLayout2D* image, int width, int height, int shift,
                                       TImageBufferPixelFormat format) {
    checkShift(shift, -8, 8, "Mono16ToMono16", ": ");
    // A shift of 0 leaves the pixels alone and changes only the format.
    if (shift != 0) {
        const prim::ImageView<std::uint16_t> samples = samplesOf<std::uint16_t>(image, width, height);
        forEachLineBlock(width, height, [&](int first, int count) {
            const prim::ImageView<std::uint16_t> block = samples.rows(first, count);
            checkConversion(prim::shift<std::uint16_t, std::uint16_t>(block, block, shift),
                            shift > 0 ? "ippiLShiftC_16u_C1IR" : "ippiRShiftC_16u_C1IR", "Mono16ToMono16");
        });
    }
    // Comes after the shift, so that a refused shift leaves the image with its old format and
    // samples.
    relabelInPlace(*image, format);
}

void CFltFormatConvert::Mono16ToMono32(const CImageLayout2D* source, CImageLayout2D* destination, int width, int height,
                                       unsigned shift) {
    const prim::ImageView<std::uint32_t> to = samplesOf<std::uint32_t>(destination, width, height);
    checkConversion(
        prim::shift<std::uint16_t, std::uint32_t>(samplesOf<const std::uint16_t>(source, width, height), to, 0),
        "ippiConvert_16u32s_C1R", "Mono16ToMono32");
    // The shift is unsigned, so only the upper bound needs a test. At 16 the largest sample,
    // 65535, becomes 4294901760, which still fits in 32 bits.
    if (shift > 16) {
        ThrowInternalException(origin("Mono16ToMono32"), kArgumentError,
                               "Invalid shift value: " + std::to_string(shift) + ", valid range: 0 ... 16");
    }
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = to.row(y);
        for (int x = 0; x < width; ++x) {
            row[x] <<= shift;
        }
    }
}

void CFltFormatConvert::Mono32ToMono16(const CImageLayout2D* source, CImageLayout2D* destination, int width, int height,
                                       int shift) {
    const prim::ImageView<const std::uint32_t> from = samplesOf<const std::uint32_t>(source, width, height);
    const prim::ImageView<std::uint16_t> to = samplesOf<std::uint16_t>(destination, width, height);
    // The low 16 bits, without saturation; a negative shift is taken as none.
    const unsigned bits = shift > 0 ? static_cast<unsigned>(shift) : 0U;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The cast drops the bits above the low 16: 0x12345 shifted by 4 is 0x123450 and is
            // stored as 0x3450.
            to.row(y)[x] = static_cast<std::uint16_t>(from.row(y)[x] << bits);
        }
    }
}

}  // namespace ox
