// Means of the red, green and blue of an area of interest (AOI), and the white-balance gains or offsets that would
// make them equal. The packed image's layout follows its `channels` and `bitsPerPixel`: 4 x 8 bits, 3 x 8 bits,
// three 16-bit words, or 15 and 16 bits a pixel in a 32-bit word; blue comes first. The AOI is clipped to the image;
// when nothing of it is left, or the layout is none of these, every mean is 0, every gain 1 and every offset 0.
// Out-addresses may be null.
#pragma once

#include <cstdint>

#include "imageproc/routines/Image.h"

namespace ox {

// True when the means were taken over at least one pixel.
bool sumChannelsInAoi(const TIMAGE& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                      std::uint32_t* meanR, std::uint32_t* meanG, std::uint32_t* meanB);

// The brightest channel gets 1, the others the factor that brings them up to it.
void measureWhiteBalanceGains(const TIMAGE& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                              double* gainR, double* gainG, double* gainB);

// Each channel's mean minus the average of the three means.
void measureWhiteBalanceOffsets(const TIMAGE& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                                std::int32_t* offsetR, std::int32_t* offsetG, std::int32_t* offsetB);

// The same for three one-channel planes, the first taking the place of red. Their samples have 8 bits, 16, or 32
// as the first plane's `bitsPerPixel` says.
bool measureWhiteBalanceGainsPlanar(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, std::uint32_t x,
                                    std::uint32_t y, std::uint32_t w, std::uint32_t h, double* gain1, double* gain2,
                                    double* gain3);
bool measureWhiteBalanceOffsetsPlanar(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, std::uint32_t x,
                                      std::uint32_t y, std::uint32_t w, std::uint32_t h, std::int32_t* offset1,
                                      std::int32_t* offset2, std::int32_t* offset3);

bool sumPlanesInAoi8(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, std::uint32_t x, std::uint32_t y,
                     std::uint32_t w, std::uint32_t h, std::uint32_t* mean1, std::uint32_t* mean2,
                     std::uint32_t* mean3);
bool sumPlanesInAoi16(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, std::uint32_t x, std::uint32_t y,
                      std::uint32_t w, std::uint32_t h, std::uint32_t* mean1, std::uint32_t* mean2,
                      std::uint32_t* mean3);
bool sumPlanesInAoi32(const TIMAGE& first, const TIMAGE& second, const TIMAGE& third, std::uint32_t x, std::uint32_t y,
                      std::uint32_t w, std::uint32_t h, std::uint32_t* mean1, std::uint32_t* mean2,
                      std::uint32_t* mean3);

}  // namespace ox
