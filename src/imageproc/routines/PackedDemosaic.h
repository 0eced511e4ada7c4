// Demosaicing into half as many rows: each pair of mosaic rows gives one output row, each column one output column.
// "Linear packed" colours a column from its own two samples and its nearest neighbours of the missing colour;
// "packed interpolation" reduces each 2 x 2 cell to one colour and puts the mean of two cells between them.
//
// Gains arrive as floats and act in steps of 1/32 (g = trunc(32 gain)): a single sample gives
// min(M, (g s) >> 5) and a pair min(M, (g (a + b)) >> 6), M = 2^depth - 1; without gains s and (a + b) >> 1,
// unclamped. Gains below 0 count as 0, and results below 0 or above M with gains never occur.
// Colour is stored blue, green, red; with 4 bytes a pixel the fourth keeps what it held, unless the form that takes a
// FourthChannel is told to write 0 there. Pitches are in bytes.
// Free functions without state; output rows are height / 2, and a mosaic row without a partner is not read.
#pragma once

#include <cstdint>

#include "imageproc/routines/FourthChannel.h"

namespace ox {

void linearPackedBayerToRGB_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                                 const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch,
                                 std::uint32_t depth, int dstPixelPitch);
void linearPackedBayerToRGB_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                                 const std::uint8_t* src, int srcPitch, std::uint8_t* dst, int dstPitch,
                                 std::uint32_t depth, int dstPixelPitch, FourthChannel fourth);
void linearPackedBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                            std::uint8_t* dst, int dstPitch, int dstPixelPitch);
void linearPackedBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                            std::uint8_t* dst, int dstPitch, int dstPixelPitch, FourthChannel fourth);
// Three planes, red, green and blue, each (height / 2) rows of dstPitch bytes after the one before.
void linearPackedBayerToRGBPlanar_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                       int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                       int dstPitch, std::uint32_t depth);
void linearPackedBayerToRGB16_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width, int height,
                                   const std::uint16_t* src, int srcPitch, std::uint16_t* dst, int dstPitch,
                                   std::uint32_t depth, int dstPixelPitch);
void linearPackedBayerToRGB16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                              std::uint16_t* dst, int dstPitch, int dstPixelPitch);

// The columns beyond the last pair of cells repeat the last cell's colour.
void packedInterpolationBayerToRGB_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                        int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                        int dstPitch, std::uint32_t depth, int dstPixelPitch);
void packedInterpolationBayerToRGB_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                        int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                        int dstPitch, std::uint32_t depth, int dstPixelPitch, FourthChannel fourth);
void packedInterpolationBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                                   std::uint8_t* dst, int dstPitch, int dstPixelPitch);
void packedInterpolationBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                                   std::uint8_t* dst, int dstPitch, int dstPixelPitch, FourthChannel fourth);
void packedInterpolationBayerToRGBPlanar_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                              int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                                              int dstPitch, std::uint32_t depth);
void packedInterpolationBayerToRGB16_gain(std::uint32_t parity, float gainR, float gainG, float gainB, int width,
                                          int height, const std::uint16_t* src, int srcPitch, std::uint16_t* dst,
                                          int dstPitch, std::uint32_t depth, int dstPixelPitch);
void packedInterpolationBayerToRGB16(std::uint32_t parity, int width, int height, const std::uint16_t* src,
                                     int srcPitch, std::uint16_t* dst, int dstPitch, int dstPixelPitch);

}  // namespace ox
