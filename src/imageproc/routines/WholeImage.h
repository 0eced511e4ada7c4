// Routines that apply one operation to every sample of an image, row by row. They keep no state, allocate nothing
// and do nothing for a width or height below 1. The flat-field routines count pitches in elements, the others in
// bytes; those that name one image work in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox {

// Each sample becomes (sample x coefficient) >> shift, limited to 2^shift - 1 (shift taken modulo 32). A
// coefficient of 2^shift is a gain of 1. The product is exact for every sample and coefficient.
void applyFlatField8(const std::uint8_t* src, int srcPitch, const std::uint32_t* coefficients, int coefficientPitch,
                     std::uint8_t* dst, int dstPitch, int width, int height, std::uint32_t shift);
void applyFlatField16(const std::uint16_t* src, int srcPitch, const std::uint32_t* coefficients, int coefficientPitch,
                      std::uint16_t* dst, int dstPitch, int width, int height, std::uint32_t shift);
void applyFlatField8_coef16(const std::uint8_t* src, int srcPitch, const std::uint16_t* coefficients,
                            int coefficientPitch, std::uint8_t* dst, int dstPitch, int width, int height,
                            std::uint32_t shift);

// Reads pixel `index` of a packed stream.
using PackedPixelReader = std::uint16_t (*)(const std::uint8_t* buffer, std::ptrdiff_t index);

// Row y of the destination takes the packed pixels from y x pixelsPerRow on.
void unpackWithPixelReader(const std::uint8_t* packed, int pixelsPerRow, std::uint16_t* dst, int dstPitch, int width,
                           int height, PackedPixelReader reader);
void unpackMono12Packed_V1(const std::uint8_t* packed, int pixelsPerRow, std::uint16_t* dst, int dstPitch, int width,
                           int height);
void unpackMono12Packed_V2(const std::uint8_t* packed, int pixelsPerRow, std::uint16_t* dst, int dstPitch, int width,
                           int height);

// The two 16-bit halves of every 4-byte group change places.
void swapWordPairs16(std::uint8_t* image, int pitch, int groupsPerRow, int rows);

// Each 8-byte group of four 16-bit values t becomes t[order[0]], ..., t[order[3]]; an index counts modulo 4.
void reorderChannels16_C4(std::uint8_t* image, int pitch, int groupsPerRow, int rows, const std::int32_t order[4]);

// acc = (new + acc x n) / (n + 1), truncated; n is the number of frames that the accumulator already holds.
void averageFramesRunning8(const std::uint8_t* frame, int framePitch, std::uint8_t* accumulator, int accumulatorPitch,
                           int width, int height, std::uint32_t n);

}  // namespace ox
