// Image descriptors over memory that a test owns.
#pragma once

#include <vector>

#include "imageproc/routines/Image.h"

namespace ox::test {

// `bytesPerPixel` bytes a pixel, rows `padding` bytes longer than the pixels.
template <class Sample>
TIMAGE describe(std::vector<Sample>& memory, std::uint32_t width, std::uint32_t height, std::uint16_t bytesPerPixel,
                std::uint16_t bitsPerPixel, std::uint16_t channels, std::uint32_t padding = 0) {
    TIMAGE image;
    image.pitch = width * bytesPerPixel + padding;
    memory.resize((image.pitch * height + sizeof(Sample) - 1) / sizeof(Sample));
    image.pData = reinterpret_cast<std::uint8_t*>(memory.data());
    image.width = width;
    image.height = height;
    image.bytesPerPixel = bytesPerPixel;
    image.bitsPerPixel = bitsPerPixel;
    image.channels = channels;
    return image;
}

}  // namespace ox::test
