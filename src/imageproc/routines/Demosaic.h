// Demosaicing by linear interpolation in the 3 x 3 neighbourhood of each sample, into colour, grey or four planes
// sorted by colour. Free functions on raw memory: they keep no state, allocate nothing, report nothing and may run
// on several images at once. Pitches are in bytes.
//
// Parity names the colours of the mosaic's first 2 x 2 cell: 0 G R / B G, 1 R G / G B, 2 B G / G R, 3 G B / R G.
// The phase of sample (x, y) is parity ^ (x & 1) ^ 2 (y & 1): 0 a green between reds, 1 red, 2 blue, 3 a green
// between blues. A neighbour beyond an edge is the one mirrored about the edge sample (column -1 reads column 1),
// which keeps the colour pattern; a mosaic of one row or column mirrors onto itself.
//
// Colour is stored blue, green, red; with 4 channels a pixel's fourth keeps what it held, unless the form that takes a
// FourthChannel is told to write 0 there. Every mean truncates:
//
//     phase   blue            green                      red
//     0       (u + d) >> 1    ((diagonals >> 2) + c) >> 1   (l + r) >> 1
//     1       diagonals >> 2  (u + d + l + r) >> 2       c
//     2       c               (u + d + l + r) >> 2       diagonals >> 2
//     3       (l + r) >> 1    ((diagonals >> 2) + c) >> 1   (u + d) >> 1
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageproc/routines/FourthChannel.h"

namespace ox {

// The phase of a row's first sample.
std::uint32_t bayerRowPhase(std::uint32_t parity, int row);

void linearBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                      std::uint8_t* dst, int dstPitch, int dstPixelStep);
void linearBayerToRGB(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                      std::uint8_t* dst, int dstPitch, int dstPixelStep, FourthChannel fourth);
void linearBayerToRGB16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                        std::uint16_t* dst, int dstPitch, int dstPixelStep);

// Each value passes through its colour's table. A value at or beyond `tableSize` takes the table's last entry;
// the 8-bit form stores the entry's low byte.
void linearBayerToRGB_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                           const std::uint16_t* lutB, int width, int height, const std::uint8_t* src, int srcPitch,
                           std::uint8_t* dst, int dstPitch, int dstPixelStep, std::size_t tableSize);
void linearBayerToRGB_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                           const std::uint16_t* lutB, int width, int height, const std::uint8_t* src, int srcPitch,
                           std::uint8_t* dst, int dstPitch, int dstPixelStep, std::size_t tableSize,
                           FourthChannel fourth);
void linearBayerToRGB16_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                             const std::uint16_t* lutB, int width, int height, const std::uint16_t* src, int srcPitch,
                             std::uint16_t* dst, int dstPitch, int dstPixelStep, std::size_t tableSize);

// The same into pixels of three samples red, green, blue, the memory order of BGR888Packed.
void linearBayerToBGR(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                      std::uint8_t* dst, int dstPitch);
void linearBayerToBGR_gain(std::uint32_t parity, const std::uint16_t* lutR, const std::uint16_t* lutG,
                           const std::uint16_t* lutB, int width, int height, const std::uint8_t* src, int srcPitch,
                           std::uint8_t* dst, int dstPitch, std::size_t tableSize);

// Grey = (9 red + 18 green + 3 blue) >> 5, so full scale gives 30/32 of it. In the inner rows that begin with a
// red, the inner greens weigh their reds before halving them: ((l + r) x 9) >> 1.
void bayerToMono8(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch, std::uint8_t* dst,
                  int dstPitch);
void bayerToMono16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                   std::uint16_t* dst, int dstPitch);

// Copies the samples unchanged into four quadrants, each row of a quadrant holding one colour of one mosaic row:
// reds at the top left, blues at the top right, the greens of the red rows at the bottom left and those of the blue
// rows at the bottom right. The right quadrants start half a row in, rounded down to a whole sample, so that their
// rows always fit; the bottom ones (height / 2) rows down. With odd sizes neighbouring quadrants may share a column
// or a row, and the sample written later stays.
void bayerToPlanes8(std::uint32_t parity, int width, int height, const std::uint8_t* src, int srcPitch,
                    std::uint8_t* dst, int dstPitch);
void bayerToPlanes16(std::uint32_t parity, int width, int height, const std::uint16_t* src, int srcPitch,
                     std::uint16_t* dst, int dstPitch);

}  // namespace ox
