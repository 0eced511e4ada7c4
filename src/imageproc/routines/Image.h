// The plain image descriptor that the Bayer filter hands to the routine library: where the pixels are and how they
// are laid out. The library writes only pixels through it, never its members.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox {

struct TIMAGE {
    virtual ~TIMAGE() = default;

    std::uint8_t* pData = nullptr;  // the first pixel
    std::uint32_t pitch = 0;        // bytes from one row to the next
    std::uint32_t width = 0;        // pixels
    std::uint32_t height = 0;       // rows
    std::uint16_t bytesPerPixel = 0;
    std::uint16_t bitsPerPixel = 0;  // channel bit depth times channel count
    std::uint16_t channels = 0;
    bool ownsData = false;  // the pixels were allocated for this descriptor, width x height x bytesPerPixel bytes
};

// The row's offset is formed in 32 bits, as the descriptor's own fields are.
inline std::uint8_t* imageRowAddress(const TIMAGE& image, std::uint32_t row) {
    return image.pData + static_cast<std::uint32_t>(row * image.pitch);
}

}  // namespace ox
