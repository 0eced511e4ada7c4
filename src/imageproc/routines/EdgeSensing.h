// Demosaicing by adaptive edge sensing: green at a red or blue sample is interpolated along the direction of the
// smaller gradient, red and blue from the colour differences of their neighbours, and a frame two pixels wide from
// whatever neighbours exist. The destination is three channel addresses of one packed image, `destPitch` bytes a
// row and `destBytesPerSample` bytes from one pixel to the next. Samples have 8 bits when `bitDepth` is 8 or less,
// else 16. Broken preconditions are reported as assertions; the conversion then goes on within both images.
#pragma once

#include <cstdint>

namespace ox {

void adaptiveBayerToRGB_edgeSensing(const void* src, int srcPitch, std::uint32_t bitDepth, std::uint32_t parity,
                                    void* destR, void* destG, void* destB, std::uint32_t destPitch,
                                    std::uint32_t destBytesPerSample, std::uint32_t width, std::uint32_t height);
// The same, with a fourth channel address that receives 0 in every pixel.
void adaptiveBayerToRGB_edgeSensing(const void* src, int srcPitch, std::uint32_t bitDepth, std::uint32_t parity,
                                    void* destR, void* destG, void* destB, std::uint32_t destPitch,
                                    std::uint32_t destBytesPerSample, std::uint32_t width, std::uint32_t height,
                                    void* destZero);

// Puts each sample into the channel of its colour and 0 into the other two.
void adaptiveBayerToRGB(const void* src, int srcPitch, std::uint32_t bitDepth, std::uint32_t parity, void* destR,
                        void* destG, void* destB, std::uint32_t destPitch, std::uint32_t destBytesPerSample,
                        std::uint32_t width, std::uint32_t height);

}  // namespace ox
