// Images of any pixel format in memory that ends with their last byte, and a reader of their pixels that follows
// the memory order of each format as it is documented, independently of the conversion code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "driverbase/image/Buffer.h"
#include "driverbase/image/ImageLayout.h"

namespace ox::test {

// Tells how the components of a Pixel are meant; in Yuv422 two neighbouring pixels share one U and
// one V.
enum class Model { Grey, Rgb, Yuv422, Yuv444 };

// The depth counts the significant bits of a sample, not the bits it occupies: ibpfMono10 has 10
// although a sample takes a 16-bit word. It is the value that randomise expects.
struct Format {
    TImageBufferPixelFormat format;
    Model model;
    int depth;
};

// A new row also needs a case in TestImage::read. Without one, read answers zeros for both images
// of a comparison, and they would agree whatever their samples are. A format deeper than 8 bits
// that does not use whole words must also be excluded in randomise.
inline constexpr Format kFormats[] = {
    {ibpfMono8, Model::Grey, 8},
    {ibpfMono10, Model::Grey, 10},
    {ibpfMono12, Model::Grey, 12},
    {ibpfMono12Packed_V1, Model::Grey, 12},
    {ibpfMono12Packed_V2, Model::Grey, 12},
    {ibpfMono14, Model::Grey, 14},
    {ibpfMono16, Model::Grey, 16},
    {ibpfBGR888Packed, Model::Rgb, 8},
    {ibpfBGR101010Packed_V2, Model::Rgb, 10},
    {ibpfRGB888Packed, Model::Rgb, 8},
    {ibpfRGBx888Packed, Model::Rgb, 8},
    {ibpfRGBx888Planar, Model::Rgb, 8},
    {ibpfYUV422Packed, Model::Yuv422, 8},
    {ibpfYUV422_UYVYPacked, Model::Yuv422, 8},
    {ibpfYUV422_10Packed, Model::Yuv422, 10},
    {ibpfYUV422_UYVY_10Packed, Model::Yuv422, 10},
    {ibpfYUV422Planar, Model::Yuv422, 8},
    {ibpfYUV444_UYVPacked, Model::Yuv444, 8},
    {ibpfYUV444_UYV_10Packed, Model::Yuv444, 10},
    {ibpfYUV444Packed, Model::Yuv444, 8},
    {ibpfYUV444_10Packed, Model::Yuv444, 10},
    {ibpfRGB101010Packed, Model::Rgb, 10},
    {ibpfRGB121212Packed, Model::Rgb, 12},
    {ibpfRGB141414Packed, Model::Rgb, 14},
    {ibpfRGB161616Packed, Model::Rgb, 16},
};

// Grey; red, green, blue; or Y, U, V. `chroma` is false for the last pixel of an odd 4:2:2 row, which has no pair.
struct Pixel {
    int c[3] = {0, 0, 0};
    bool chroma = true;
};

// Owns the sample memory and a layout whose buffer refers to it. The memory must keep its address
// and size once the constructor has attached it.
class TestImage {
public:
    // `padding` bytes follow each row, where the format has rows of its own.
    TestImage(TImageBufferPixelFormat format, int width, int height, int padding = 0) : m_padding(padding) {
        // Allocating first lets the layout work out the size and pitch for the format; the buffer
        // over m_memory is attached afterwards.
        m_layout.Allocate(format, width, height);
        std::size_t bytes = m_layout.GetSize();
        if (padding > 0 && hasPaddableRows(format)) {
            const int pitch = m_layout.GetLinePitch(0) + padding;
            m_layout.SetLinePitch(pitch, 0);
            // The last row gets no padding. An RGB image of 5 x 3 pixels with 4 bytes of padding
            // has a pitch of 15 + 4 = 19 and needs 2 x 19 + 15 = 53 bytes.
            bytes = static_cast<std::size_t>(height - 1) * pitch + std::size_t(width) * m_layout.GetBytesPerPixel();
        }
        // The vector must have its final size before its address is handed to the buffer.
        m_memory.resize(bytes);
        m_layout.AttachBuffer(std::make_unique<CUserSuppliedBuffer>(m_memory.data(), bytes));
    }

    // The channel count is part of the test so that a format with one channel passes whatever
    // IsPlanarFormat answers for it.
    static bool hasPaddableRows(TImageBufferPixelFormat format) {
        // The packed 12-bit formats are one stream, and the planes of a planar image follow each other.
        return format != ibpfMono12Packed_V1 && format != ibpfMono12Packed_V2 &&
               !(CImageLayout2D::GetChannelCount(format) > 1 && CImageLayout2D::IsPlanarFormat(format));
    }

    // Builds a layout over memory of its own and then copies the bytes. Equal format, size and
    // padding give an equal byte count, so the copy fits. Attributes set on the other layout are
    // not taken over.
    TestImage(const TestImage& other)
        : TestImage(other.m_layout.GetPixelFormat(), other.m_layout.GetWidth(), other.m_layout.GetHeight(),
                    other.m_padding) {
        std::copy(other.m_memory.begin(), other.m_memory.end(), m_memory.begin());
    }
    // Assigning the vector could move its storage while the attached buffer still refers to the
    // old address.
    TestImage& operator=(const TestImage&) = delete;

    CImageLayout2D& layout() { return m_layout; }
    const CImageLayout2D& layout() const { return m_layout; }
    const std::vector<std::uint8_t>& bytes() const { return m_memory; }

    // Random samples within the depth of the format; the bits that a packed format does not use are random too.
    void randomise(std::mt19937& random, int depth) {
        for (std::uint8_t& byte : m_memory) {
            byte = static_cast<std::uint8_t>(random());
        }
        const TImageBufferPixelFormat format = m_layout.GetPixelFormat();
        // True where a sample fills a 16-bit word. The three excluded formats spread their bits
        // across bytes or a 32-bit word, and masking them by words would clear valid bits.
        const bool words = depth > 8 && format != ibpfMono12Packed_V1 && format != ibpfMono12Packed_V2 &&
                           format != ibpfBGR101010Packed_V2;
        if (words) {
            // Counts words, not pixels: 5 pixels of 6 bytes give 15 samples. Padding after the row
            // is not masked.
            const int samples = m_layout.GetWidth() * m_layout.GetBytesPerPixel() / 2;
            for (int y = 0; y < m_layout.GetHeight(); ++y) {
                for (int x = 0; x < samples; ++x) {
                    std::uint16_t word;
                    // An odd padding can put a row at an odd address, so words are copied rather
                    // than read through a pointer.
                    std::memcpy(&word, row(0, y) + 2 * x, 2);
                    // A depth of 10 gives the mask 1023, and a depth of 16 the mask 65535, which
                    // changes nothing.
                    word = static_cast<std::uint16_t>(word & ((1 << depth) - 1));
                    std::memcpy(row(0, y) + 2 * x, &word, 2);
                }
            }
        }
    }

    // Brings each layout into the component order of Pixel, so that images of different memory
    // order can be compared. The position must lie inside the image; it is not checked.
    Pixel read(int x, int y) const {
        const int width = m_layout.GetWidth();
        // The first pixel of the pair that shares chroma: x = 3 gives 2. With a width of 5, x = 4
        // gives 4, and as pixel 5 does not exist it is unpaired.
        const int pair = x & ~1;
        const bool paired = pair + 1 < width;
        Pixel p;
        switch (m_layout.GetPixelFormat()) {
            case ibpfMono8:
                p.c[0] = byte(0, y, x);
                break;
            case ibpfMono10:
            case ibpfMono12:
            case ibpfMono14:
            case ibpfMono16:
                p.c[0] = word(y, x);
                break;
            case ibpfMono12Packed_V1:
            case ibpfMono12Packed_V2: {
                // Two pixels share three bytes and rows are not aligned, so the pixel is counted
                // through the whole image. At width 5, pixel (1, 1) is number 6 and its group
                // starts at byte 9.
                const long n = long{y} * width + x;
                const std::uint8_t* b = m_layout.GetDataPtr() + 3 * (n / 2);
                const bool v1 = m_layout.GetPixelFormat() == ibpfMono12Packed_V1;
                if (n % 2 == 0) {
                    p.c[0] = b[0] << 4 | b[1] >> 4;
                } else {
                    // The two versions differ only in the second pixel. The bytes AB CD EF hold
                    // ABC first, then DEF in V1 and EFD in V2.
                    p.c[0] = v1 ? (b[1] & 15) << 8 | b[2] : b[2] << 4 | (b[1] & 15);
                }
                break;
            }
            case ibpfBGR888Packed:
                // The byte order runs against the format name: red comes first in ibpfBGR888Packed
                // and last in ibpfRGB888Packed.
                p = {{byte(0, y, 3 * x), byte(0, y, 3 * x + 1), byte(0, y, 3 * x + 2)}};
                break;
            case ibpfRGB888Packed:
                p = {{byte(0, y, 3 * x + 2), byte(0, y, 3 * x + 1), byte(0, y, 3 * x)}};
                break;
            case ibpfRGBx888Packed:
                // The fourth byte is left out, so its content does not matter in a comparison.
                p = {{byte(0, y, 4 * x + 2), byte(0, y, 4 * x + 1), byte(0, y, 4 * x)}};
                break;
            case ibpfRGBx888Planar:
                p = {{byte(0, y, x), byte(1, y, x), byte(2, y, x)}};
                break;
            case ibpfRGB101010Packed:
            case ibpfRGB121212Packed:
            case ibpfRGB141414Packed:
            case ibpfRGB161616Packed:
                p = {{word(y, 3 * x + 2), word(y, 3 * x + 1), word(y, 3 * x)}};
                break;
            case ibpfBGR101010Packed_V2: {
                std::uint32_t w;
                std::memcpy(&w, row(0, y) + 4 * x, 4);
                // Red is in bits 20 to 29, green in 10 to 19 and blue in 0 to 9; the two top bits
                // are ignored.
                p = {{int(w >> 20 & 1023), int(w >> 10 & 1023), int(w & 1023)}};
                break;
            }
            case ibpfYUV422Packed:
                // The order is Y0 U Y1 V. An unpaired last pixel still has its U, but V would lie
                // beyond the row: at width 5 that is byte 11 of a row of 10.
                p = {{byte(0, y, 2 * x), byte(0, y, 2 * pair + 1), paired ? byte(0, y, 2 * pair + 3) : 0}, paired};
                break;
            case ibpfYUV422_UYVYPacked:
                p = {{byte(0, y, 2 * x + 1), byte(0, y, 2 * pair), paired ? byte(0, y, 2 * pair + 2) : 0}, paired};
                break;
            case ibpfYUV422_10Packed:
                p = {{word(y, 2 * x), word(y, 2 * pair + 1), paired ? word(y, 2 * pair + 3) : 0}, paired};
                break;
            case ibpfYUV422_UYVY_10Packed:
                p = {{word(y, 2 * x + 1), word(y, 2 * pair), paired ? word(y, 2 * pair + 2) : 0}, paired};
                break;
            case ibpfYUV422Planar:
                // A chroma plane has one byte for a complete pair, so an unpaired pixel has
                // neither U nor V here.
                p = {{byte(0, y, x), paired ? byte(1, y, x / 2) : 0, paired ? byte(2, y, x / 2) : 0}, paired};
                break;
            case ibpfYUV444Packed:
                p = {{byte(0, y, 3 * x), byte(0, y, 3 * x + 1), byte(0, y, 3 * x + 2)}};
                break;
            case ibpfYUV444_UYVPacked:
                p = {{byte(0, y, 3 * x + 1), byte(0, y, 3 * x), byte(0, y, 3 * x + 2)}};
                break;
            case ibpfYUV444_10Packed:
                p = {{word(y, 3 * x), word(y, 3 * x + 1), word(y, 3 * x + 2)}};
                break;
            case ibpfYUV444_UYV_10Packed:
                p = {{word(y, 3 * x + 1), word(y, 3 * x), word(y, 3 * x + 2)}};
                break;
            default:
                break;
        }
        return p;
    }

private:
    const std::uint8_t* row(int channel, int y) const {
        // The offset selects the plane and the pitch belongs to that plane; widening y first keeps
        // the product from being formed as int.
        return m_layout.GetDataPtr() + m_layout.GetChannelOffset(channel) + long{y} * m_layout.GetLinePitch(channel);
    }
    // Removing const is allowed here because the memory belongs to this object, which is not const
    // in this overload.
    std::uint8_t* row(int channel, int y) { return const_cast<std::uint8_t*>(std::as_const(*this).row(channel, y)); }
    int byte(int channel, int y, int index) const { return row(channel, y)[index]; }
    // The index counts words from the start of the row in channel 0; the formats read this way
    // have no separate planes.
    int word(int y, int index) const {
        std::uint16_t value;
        std::memcpy(&value, row(0, y) + 2 * index, 2);
        return value;
    }

    // Kept so that the copy constructor can build the same geometry.
    int m_padding;
    // Declared before the layout, so that the layout and its attached buffer are destroyed first.
    std::vector<std::uint8_t> m_memory;
    CImageLayout2D m_layout{ibpfMono8};
};

}  // namespace ox::test
