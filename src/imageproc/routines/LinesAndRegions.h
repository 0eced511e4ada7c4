// Small 8-bit routines: averages and copies of sample lines with any strides (in bytes), the filling of an image
// that holds samples only on a checkerboard, marks at every second sample of a region (to inspect Bayer positions),
// and a grey-world estimate. Regions are left column, top row, width and height; row and column parities are those
// of the absolute position in the image. Regions are clipped to the image.
#pragma once

#include <cstdint>

#include "imageproc/routines/Image.h"

namespace ox {

// `count` times *out = (*a + *b) >> 1, each address then advancing by its stride.
void averageLines8(const std::uint8_t* a, int strideA, const std::uint8_t* b, int strideB, std::uint8_t* out,
                   int strideOut, int count);
void copyLine8(const std::uint8_t* src, int strideSrc, std::uint8_t* dst, int strideDst, int count);
void averageLinesContiguous8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, int count);

// Images whose pitch is their width. Rows 1, 3, ... become the mean of the rows above and below them, up to but
// not including the last three odd rows of an even height.
void interpolateOddRows8(std::uint8_t* image, int width, int height);
// Fills the even columns of the even rows from their neighbours in the row, then calls interpolateOddRows8. The
// last column of an odd width takes the sample to its left.
void upsampleCheckerboard8(std::uint8_t* image, int width, int height);

// Write 255 into one byte a pixel.
void markOddColumnsOfEvenRows(const TIMAGE& image, int x, int y, int w, int h);
void markEvenColumnsOfOddRows(const TIMAGE& image, int x, int y, int w, int h);
void markCheckerboard(const TIMAGE& image, int x, int y, int w, int h);

// The mean red, green and blue of the region's pixels of four bytes (blue first) that are near grey (every two
// channels differ by less than 16) and well exposed (each channel 11 ... 244). Answers their count; with none it
// writes nothing.
std::uint32_t estimateGreyWorld(const TIMAGE& image, int x, int y, int w, int h, std::uint32_t* meanR,
                                std::uint32_t* meanG, std::uint32_t* meanB);

}  // namespace ox
