/*
 * Applies per-sample operations to whole images: gain correction by a coefficient image,
 * unpacking, reordering of 16-bit values and running averages. The flat-field entry points share a
 * plain loop, flatField, and hand over to a vector routine or a processor-specific one where they
 * can; the unpackers share one loop that takes the pixel reader as a function pointer. Apart from
 * the processor's feature flags, read once at start-up, the routines work only on the buffers
 * passed in.
 */
#include "imageproc/routines/WholeImage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "driverbase/image/PackedPixels.h"
#include "foundation/CpuSpecificProcessing.h"
#include "imageproc/routines/BayerConverter.h"
#include "imageproc/routines/FixedPointColour.h"
#include "platform/primitives/Arithmetic.h"

namespace ox {
namespace {

const std::uint32_t processFeatureWord = getCPUFeatureFlags();

template <class T>
T* advance(T* base, std::ptrdiff_t bytes) {
    using Byte = std::conditional_t<std::is_const_v<T>, const std::uint8_t, std::uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + bytes);
}

// With shift 8 a coefficient of 384 means 1.5: 100 becomes 38400 >> 8 = 150, while 200 would
// become 300 and is limited to 255. The product is formed in 64 bits because a 16-bit sample times
// a 32-bit coefficient need not fit into 32. Shift 0 leaves a maximum of 0, so every output is 0.
template <class Sample, class Coefficient>
void flatField(const Sample* src, int srcPitch, const Coefficient* coefficients, int coefficientPitch, Sample* dst,
               int dstPitch, int width, int height, std::uint32_t shift) {
    const unsigned bits = shift % 32;
    const std::uint64_t maximum = (std::uint64_t{1} << bits) - 1;
    for (int y = 0; y < height; ++y) {
        const Sample* in = src + std::ptrdiff_t{y} * srcPitch;
        const Coefficient* k = coefficients + std::ptrdiff_t{y} * coefficientPitch;
        Sample* out = dst + std::ptrdiff_t{y} * dstPitch;
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<Sample>(std::min(maximum, (std::uint64_t{in[x]} * k[x]) >> bits));
        }
    }
}

// With 32-bit coefficients, in vectors when the rows run downwards.
template <class Sample>
void flatFieldWide(const Sample* src, int srcPitch, const std::uint32_t* coefficients, int coefficientPitch,
                   Sample* dst, int dstPitch, int width, int height, std::uint32_t shift) {
    // The vector routine is given its pitches in bytes, while the callers count elements, so each
    // pitch is multiplied by its own element size.
    const auto bytes = [](int pitch, std::size_t size) { return static_cast<int>(pitch * static_cast<int>(size)); };
    const prim::Status status =
        prim::multiplyGains<Sample>({src, bytes(srcPitch, sizeof(Sample)), width, height},
                                    {coefficients, bytes(coefficientPitch, sizeof(std::uint32_t)), width, height},
                                    {dst, bytes(dstPitch, sizeof(Sample)), width, height}, shift);
    // Only BadStep leads to the plain loop; after any other status nothing more is done.
    if (status == prim::Status::BadStep) {
        flatField(src, srcPitch, coefficients, coefficientPitch, dst, dstPitch, width, height, shift);
    }
}

}  // namespace

void applyFlatField8(const std::uint8_t* src, int srcPitch, const std::uint32_t* coefficients, int coefficientPitch,
                     std::uint8_t* dst, int dstPitch, int width, int height, std::uint32_t shift) {
    flatFieldWide(src, srcPitch, coefficients, coefficientPitch, dst, dstPitch, width, height, shift);
}

void applyFlatField16(const std::uint16_t* src, int srcPitch, const std::uint32_t* coefficients, int coefficientPitch,
                      std::uint16_t* dst, int dstPitch, int width, int height, std::uint32_t shift) {
    flatFieldWide(src, srcPitch, coefficients, coefficientPitch, dst, dstPitch, width, height, shift);
}

void applyFlatField8_coef16(const std::uint8_t* src, int srcPitch, const std::uint16_t* coefficients,
                            int coefficientPitch, std::uint8_t* dst, int dstPitch, int width, int height,
                            std::uint32_t shift) {
    if ((processFeatureWord & kFeatureFixedPoint) != 0) {
        flatFieldFastSlot(src, srcPitch, coefficients, coefficientPitch, dst, dstPitch, width, height, shift);
        return;
    }
    flatField(src, srcPitch, coefficients, coefficientPitch, dst, dstPitch, width, height, shift);
}

// The packed rows follow one another by pixel count, so a row is found by pixel index and not by
// address. With pixelsPerRow 5 and width 4, row 1 starts at index 5 and pixel 4 is skipped.
void unpackWithPixelReader(const std::uint8_t* packed, int pixelsPerRow, std::uint16_t* dst, int dstPitch, int width,
                           int height, PackedPixelReader reader) {
    for (int y = 0; y < height; ++y) {
        std::uint16_t* out = advance(dst, std::ptrdiff_t{y} * dstPitch);
        const std::ptrdiff_t first = std::ptrdiff_t{y} * pixelsPerRow;
        for (int x = 0; x < width; ++x) {
            out[x] = reader(packed, first + x);
        }
    }
}

void unpackMono12Packed_V1(const std::uint8_t* packed, int pixelsPerRow, std::uint16_t* dst, int dstPitch, int width,
                           int height) {
    unpackWithPixelReader(packed, pixelsPerRow, dst, dstPitch, width, height, GetMono12PackedPixel_HighFirst);
}

void unpackMono12Packed_V2(const std::uint8_t* packed, int pixelsPerRow, std::uint16_t* dst, int dstPitch, int width,
                           int height) {
    unpackWithPixelReader(packed, pixelsPerRow, dst, dstPitch, width, height, GetMono12PackedPixel_LowShared);
}

void swapWordPairs16(std::uint8_t* image, int pitch, int groupsPerRow, int rows) {
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = image + std::ptrdiff_t{y} * pitch;
        for (int g = 0; g < groupsPerRow; ++g) {
            std::uint16_t words[2];
            // Copying through a local pair works at any row address, aligned for 16-bit access or
            // not.
            std::memcpy(words, row + 4 * std::ptrdiff_t{g}, 4);
            std::swap(words[0], words[1]);
            std::memcpy(row + 4 * std::ptrdiff_t{g}, words, 4);
        }
    }
}

void reorderChannels16_C4(std::uint8_t* image, int pitch, int groupsPerRow, int rows, const std::int32_t order[4]) {
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = image + std::ptrdiff_t{y} * pitch;
        for (int g = 0; g < groupsPerRow; ++g) {
            std::uint16_t in[4], out[4];
            // The whole group is copied out first, because writing in place would overwrite values
            // that later indices still read. Order {2, 1, 0, 3} exchanges the first and third
            // value; & 3 turns -1 into 3 and 5 into 1.
            std::memcpy(in, row + 8 * std::ptrdiff_t{g}, 8);
            for (int i = 0; i < 4; ++i) {
                out[i] = in[order[i] & 3];
            }
            std::memcpy(row + 8 * std::ptrdiff_t{g}, out, 8);
        }
    }
}

void averageFramesRunning8(const std::uint8_t* frame, int framePitch, std::uint8_t* accumulator, int accumulatorPitch,
                           int width, int height, std::uint32_t n) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = frame + std::ptrdiff_t{y} * framePitch;
        std::uint8_t* acc = accumulator + std::ptrdiff_t{y} * accumulatorPitch;
        for (int x = 0; x < width; ++x) {
            // With n = 3, acc = 100 and a new sample of 120, (120 + 300) / 4 = 105; with n = 0 the
            // frame is simply copied. Widening n before the + 1 keeps the divisor from wrapping to
            // 0 at the largest n. Through the truncation a sample must exceed acc by at least n +
            // 1 to raise it.
            acc[x] = static_cast<std::uint8_t>((in[x] + std::uint64_t{acc[x]} * n) / (std::uint64_t{n} + 1));
        }
    }
}

}  // namespace ox
