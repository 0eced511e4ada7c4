#include "driverbase/image/ImageLayout.h"

#include <cstdio>
#include <limits>

#include "platform/os/DebugOutput.h"

namespace ox {
namespace {

// w·num/den in 32-bit unsigned arithmetic, as every pitch and size of the model is computed.
struct Ratio {
    std::uint32_t num;
    std::uint32_t den;
};

constexpr int kNoChannel = -1;

struct FormatInfo {
    TImageBufferPixelFormat format;
    const char* name;  // without the "ibpf" prefix
    int bytesPerPixel;
    int channels;
    int bitDepth;
    const char* channelNames[CImageLayout2D::kMaxChannels];  // null for a one-channel format
    Ratio linePitch;                                         // of channel 0
    Ratio chromaLinePitch;                                   // of channels 1 and 2
    int pixelPitch;
    int narrowChannel;  // a channel whose pixel pitch differs, or kNoChannel
    int narrowPixelPitch;
    Ratio size;  // bytes per pixel of the whole image, rounded up
    bool planar;
    bool rgb;
    bool yuv;
};

constexpr Ratio r(std::uint32_t num, std::uint32_t den = 1) {
    return {num, den};
}

// Indexed by the format's value plus one. The rows of ibpfAuto, ibpfRaw and 19 have no geometry.
constexpr FormatInfo kFormats[] = {
    {ibpfAuto, "Auto", 0, 0, 0, {}, {}, {}, 0, kNoChannel, 0, {}, false, false, false},
    {ibpfRaw, "Raw", 0, 0, 0, {}, {}, {}, 0, kNoChannel, 0, {}, false, false, false},
    {ibpfMono8, "Mono8", 1, 1, 8, {}, r(1), r(1), 1, kNoChannel, 0, r(1), true, false, false},
    {ibpfMono16, "Mono16", 2, 1, 16, {}, r(2), r(2), 2, kNoChannel, 0, r(2), true, false, false},
    {ibpfRGBx888Packed,
     "RGBx888Packed",
     4,
     3,
     8,
     {"R", "G", "B"},
     r(4),
     r(4),
     4,
     kNoChannel,
     0,
     r(4),
     false,
     true,
     false},
    {ibpfYUV422Packed, "YUV422Packed", 2, 3, 8, {"Y", "U", "V"}, r(2), r(2), 4, 0, 2, r(2), false, false, true},
    {ibpfRGBx888Planar,
     "RGBx888Planar",
     3,
     3,
     8,
     {"R", "G", "B"},
     r(1),
     r(1),
     1,
     kNoChannel,
     0,
     r(4),
     true,
     true,
     false},
    {ibpfMono10, "Mono10", 2, 1, 10, {}, r(2), r(2), 2, kNoChannel, 0, r(2), true, false, false},
    {ibpfMono12, "Mono12", 2, 1, 12, {}, r(2), r(2), 2, kNoChannel, 0, r(2), true, false, false},
    {ibpfMono14, "Mono14", 2, 1, 14, {}, r(2), r(2), 2, kNoChannel, 0, r(2), true, false, false},
    {ibpfRGB888Packed,
     "RGB888Packed",
     3,
     3,
     8,
     {"R", "G", "B"},
     r(3),
     r(3),
     3,
     kNoChannel,
     0,
     r(3),
     false,
     true,
     false},
    {ibpfYUV444Planar, "YUV444Planar", 3, 3, 8, {"Y", "U", "V"}, r(1), r(1), 1, kNoChannel, 0, r(3), true, false, true},
    {ibpfMono32, "Mono32", 4, 1, 32, {}, r(4), r(4), 4, kNoChannel, 0, r(4), true, false, false},
    {ibpfYUV422Planar,
     "YUV422Planar",
     2,
     3,
     8,
     {"Y", "U", "V"},
     r(1),
     r(1, 2),
     1,
     kNoChannel,
     0,
     r(2),
     true,
     false,
     true},
    {ibpfRGB101010Packed,
     "RGB101010Packed",
     6,
     3,
     10,
     {"R", "G", "B"},
     r(6),
     r(6),
     6,
     kNoChannel,
     0,
     r(6),
     false,
     true,
     false},
    {ibpfRGB121212Packed,
     "RGB121212Packed",
     6,
     3,
     12,
     {"R", "G", "B"},
     r(6),
     r(6),
     6,
     kNoChannel,
     0,
     r(6),
     false,
     true,
     false},
    {ibpfRGB141414Packed,
     "RGB141414Packed",
     6,
     3,
     14,
     {"R", "G", "B"},
     r(6),
     r(6),
     6,
     kNoChannel,
     0,
     r(6),
     false,
     true,
     false},
    {ibpfRGB161616Packed,
     "RGB161616Packed",
     6,
     3,
     16,
     {"R", "G", "B"},
     r(6),
     r(6),
     6,
     kNoChannel,
     0,
     r(6),
     false,
     true,
     false},
    {ibpfYUV422_UYVYPacked,
     "YUV422_UYVYPacked",
     2,
     3,
     8,
     {"U", "Y", "V"},
     r(2),
     r(2),
     4,
     1,
     2,
     r(2),
     false,
     false,
     true},
    {ibpfMono12Packed_V2,
     "Mono12Packed_V2",
     2,
     1,
     12,
     {},
     r(3, 2),
     r(3, 2),
     2,
     kNoChannel,
     0,
     r(3, 2),
     false,
     false,
     false},
    {static_cast<TImageBufferPixelFormat>(19), nullptr, 0, 0, 0, {}, {}, {}, 0, kNoChannel, 0, {}, false, false, false},
    {ibpfYUV422_10Packed, "YUV422_10Packed", 4, 3, 10, {"Y", "U", "V"}, r(4), r(4), 8, 0, 4, r(4), false, false, true},
    {ibpfYUV422_UYVY_10Packed,
     "YUV422_UYVY_10Packed",
     4,
     3,
     10,
     {"U", "Y", "V"},
     r(4),
     r(4),
     8,
     1,
     4,
     r(4),
     false,
     false,
     true},
    {ibpfBGR888Packed,
     "BGR888Packed",
     3,
     3,
     8,
     {"B", "G", "R"},
     r(3),
     r(3),
     3,
     kNoChannel,
     0,
     r(3),
     false,
     true,
     false},
    {ibpfBGR101010Packed_V2,
     "BGR101010Packed_V2",
     4,
     3,
     10,
     {"B", "G", "R"},
     r(4),
     r(4),
     4,
     kNoChannel,
     0,
     r(4),
     false,
     true,
     false},
    {ibpfYUV444_UYVPacked,
     "YUV444_UYVPacked",
     3,
     3,
     8,
     {"U", "Y", "V"},
     r(3),
     r(3),
     3,
     kNoChannel,
     0,
     r(3),
     false,
     false,
     true},
    {ibpfYUV444_UYV_10Packed,
     "YUV444_UYV_10Packed",
     6,
     3,
     10,
     {"U", "Y", "V"},
     r(6),
     r(6),
     6,
     kNoChannel,
     0,
     r(6),
     false,
     false,
     true},
    {ibpfYUV444Packed,
     "YUV444Packed",
     3,
     3,
     8,
     {"Y", "U", "V"},
     r(3),
     r(3),
     3,
     kNoChannel,
     0,
     r(3),
     false,
     false,
     true},
    {ibpfYUV444_10Packed,
     "YUV444_10Packed",
     6,
     3,
     10,
     {"Y", "U", "V"},
     r(6),
     r(6),
     6,
     kNoChannel,
     0,
     r(6),
     false,
     false,
     true},
    {ibpfMono12Packed_V1,
     "Mono12Packed_V1",
     2,
     1,
     12,
     {},
     r(3, 2),
     r(3, 2),
     2,
     kNoChannel,
     0,
     r(3, 2),
     false,
     false,
     false},
};

constexpr bool kTableInOrder = [] {
    for (int i = 0; i < static_cast<int>(std::size(kFormats)); ++i) {
        if (kFormats[i].format != i - 1) {
            return false;
        }
    }
    return true;
}();
static_assert(kTableInOrder);

constexpr const char* kUnhandledFormat = "An unhandled format was encountered in '%s': %d";

std::string formatted(const char* pattern, const char* where, long long value) {
    char text[256];
    std::snprintf(text, sizeof(text), pattern, where, value);
    return text;
}

const FormatInfo* rowOf(TImageBufferPixelFormat format) {
    const int index = static_cast<int>(format) + 1;
    if (index < 0 || index >= static_cast<int>(std::size(kFormats)) || kFormats[index].name == nullptr) {
        return nullptr;
    }
    return &kFormats[index];
}

// The row of a format that has geometry; `where` names the caller in the error.
const FormatInfo& geometryOf(TImageBufferPixelFormat format, const char* where) {
    const FormatInfo* row = rowOf(format);
    if (row == nullptr || row->channels == 0) {
        throw EImageLayout(formatted(kUnhandledFormat, where, format));
    }
    return *row;
}

std::uint32_t scaled(std::uint32_t width, Ratio ratio) {
    return width * ratio.num / ratio.den;
}

// Planes of the formats that have them, as multiples of w·h/2.
int planeCount(TImageBufferPixelFormat format) {
    switch (format) {
        case ibpfRGBx888Planar:
            return 4;
        case ibpfYUV444Planar:
        case ibpfYUV422Planar:
            return 3;
        default:
            return 0;
    }
}

// The size of the image in bytes, or nothing when it would not fit the model's 32-bit offsets.
std::optional<std::uint32_t> imageSize(const FormatInfo& row, int width, int height) {
    const std::uint64_t pixels = std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height);
    const std::uint64_t size = (pixels * row.size.num + row.size.den - 1) / row.size.den;
    const std::uint64_t pitch =
        std::uint64_t{static_cast<std::uint32_t>(width)} * row.linePitch.num / row.linePitch.den;
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
    if (pixels > kLimit || size > kLimit || pitch > kLimit) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(size);
}

}  // namespace

// CImageLayout

std::uint8_t* CImageLayout::GetFooterPointer() const {
    std::uint8_t* data = GetDataPtr();
    return data != nullptr ? data + m_size : nullptr;
}

bool CImageLayout::growBuffer() {
    const std::uint64_t footer = m_footerSize > 0 ? static_cast<std::uint64_t>(m_footerSize) : 0;
    return m_buffer->EnsureCapacity(m_size + footer);
}

bool CImageLayout::SetSize(std::uint64_t size) {
    m_size = size;
    return m_buffer != nullptr && growBuffer();
}

bool CImageLayout::AttachBuffer(std::unique_ptr<CBuffer> buffer) {
    if (m_buffer != nullptr) {
        os::reportAssertion("A buffer is attached to a layout that already has one");
    }
    m_buffer = std::move(buffer);
    return m_buffer != nullptr && growBuffer();
}

void CImageLayout::UnlockBuffer() {
    if (m_buffer != nullptr && m_buffer->IsLocked() && m_buffer->Unlock()) {
        m_buffer.reset();
    }
}

// CImageLayout2D: the pixel-format model

int CImageLayout2D::GetBytesPerPixel(TImageBufferPixelFormat format) {
    return geometryOf(format, "ox::CImageLayout2D::GetBytesPerPixel").bytesPerPixel;
}

int CImageLayout2D::GetChannelCount(TImageBufferPixelFormat format) {
    return geometryOf(format, "ox::CImageLayout2D::GetChannelCount").channels;
}

int CImageLayout2D::GetChannelBitDepth(TImageBufferPixelFormat format, int /*channel*/) {
    return geometryOf(format, "ox::CImageLayout2D::GetChannelBitDepth").bitDepth;
}

std::uint32_t CImageLayout2D::GetMaxChannelValue(TImageBufferPixelFormat format) {
    const int depth = geometryOf(format, "ox::CImageLayout2D::GetMaxChannelValue").bitDepth;
    return static_cast<std::uint32_t>((std::uint64_t{1} << depth) - 1);
}

const char* CImageLayout2D::GetPixelFormatAsString(TImageBufferPixelFormat format) {
    // One text per format with its prefix, so that the pointer stays valid.
    static constexpr const char* kNames[] = {
        "ibpfAuto",
        "ibpfRaw",
        "ibpfMono8",
        "ibpfMono16",
        "ibpfRGBx888Packed",
        "ibpfYUV422Packed",
        "ibpfRGBx888Planar",
        "ibpfMono10",
        "ibpfMono12",
        "ibpfMono14",
        "ibpfRGB888Packed",
        "ibpfYUV444Planar",
        "ibpfMono32",
        "ibpfYUV422Planar",
        "ibpfRGB101010Packed",
        "ibpfRGB121212Packed",
        "ibpfRGB141414Packed",
        "ibpfRGB161616Packed",
        "ibpfYUV422_UYVYPacked",
        "ibpfMono12Packed_V2",
        nullptr,
        "ibpfYUV422_10Packed",
        "ibpfYUV422_UYVY_10Packed",
        "ibpfBGR888Packed",
        "ibpfBGR101010Packed_V2",
        "ibpfYUV444_UYVPacked",
        "ibpfYUV444_UYV_10Packed",
        "ibpfYUV444Packed",
        "ibpfYUV444_10Packed",
        "ibpfMono12Packed_V1",
    };
    static_assert(std::size(kNames) == std::size(kFormats));
    if (rowOf(format) == nullptr) {
        throw EImageLayout(formatted(kUnhandledFormat, "ox::CImageLayout2D::GetPixelFormatAsString", format));
    }
    return kNames[format + 1];
}

const char* CImageLayout2D::GetPixelFormatAsString_Stripped(TImageBufferPixelFormat format) {
    const FormatInfo* row = rowOf(format);
    if (row == nullptr) {
        throw EImageLayout(formatted(kUnhandledFormat, "ox::CImageLayout2D::GetPixelFormatAsString_Stripped", format));
    }
    return row->name;
}

bool CImageLayout2D::IsPlanarFormat(TImageBufferPixelFormat format) {
    return geometryOf(format, "ox::CImageLayout2D::IsPlanarFormat").planar;
}

bool CImageLayout2D::IsRGBFormat(TImageBufferPixelFormat format) {
    return geometryOf(format, "ox::CImageLayout2D::IsRGBFormat").rgb;
}

bool CImageLayout2D::IsYUVFormat(TImageBufferPixelFormat format) {
    return geometryOf(format, "ox::CImageLayout2D::IsYUVFormat").yuv;
}

bool CImageLayout2D::IsMono2ByteFormat(TImageBufferPixelFormat format) {
    const FormatInfo& row = geometryOf(format, "ox::CImageLayout2D::IsMono2ByteFormat");
    return row.channels == 1 && row.bytesPerPixel == 2;
}

bool CImageLayout2D::IsRGBHighBitFormat(TImageBufferPixelFormat format) {
    const FormatInfo& row = geometryOf(format, "ox::CImageLayout2D::IsRGBHighBitFormat");
    return row.rgb && row.bitDepth >= 9 && row.bitDepth <= 16;
}

// CImageLayout2D: one image

CImageLayout2D::CImageLayout2D(TImageBufferPixelFormat format) : m_format(format) {
    InitLinePitches(format);
}

bool CImageLayout2D::Allocate(TImageBufferPixelFormat format, int width, int height) {
    // A size that wrapped at 32 bits would leave the image without memory behind it.
    if (const FormatInfo* row = rowOf(format); row != nullptr && row->channels != 0) {
        if (!imageSize(*row, width, height)) {
            char text[256];
            std::snprintf(text, sizeof(text), "An image of %u x %u pixels is too large in '%s' for format '%s'",
                          static_cast<unsigned>(width), static_cast<unsigned>(height), "ox::CImageLayout2D::Allocate",
                          GetPixelFormatAsString(format));
            throw EImageLayout(text);
        }
    }
    m_width = width;
    m_height = height;
    m_format = format;
    InitLinePitches(format);
    return SetSize(*imageSize(geometryOf(format, "ox::CImageLayout2D::Allocate"), width, height));
}

void CImageLayout2D::SetPixelFormat(TImageBufferPixelFormat format) {
    GetChannelCount(format);  // refuses a format without geometry before anything changes
    m_format = format;
    InitLinePitches(format);
}

std::string CImageLayout2D::GetChannelDesc(int channel) const {
    const FormatInfo& row = geometryOf(m_format, "ox::CImageLayout2D::GetChannelDesc");
    if (row.channels == 1) {
        return row.name;
    }
    if (channel < 0 || channel >= row.channels) {
        char text[256];
        std::snprintf(text, sizeof(text), "Invalid channel(%d) encountered in '%s' for format '%s'", channel,
                      "ox::CImageLayout2D::GetChannelDesc", GetPixelFormatAsString(m_format));
        throw EImageLayout(text);
    }
    return row.channelNames[channel];
}

int CImageLayout2D::GetChannelOffset(int channel) const {
    geometryOf(m_format, "ox::CImageLayout2D::GetChannelOffset");
    const int planes = planeCount(m_format);
    if (planes == 0) {
        return 0;
    }
    if (channel < 0 || channel >= planes) {
        return -1;
    }
    const std::uint32_t plane = static_cast<std::uint32_t>(m_width) * static_cast<std::uint32_t>(m_height);
    if (m_format == ibpfYUV422Planar) {
        return static_cast<int>(channel == 2 ? 3 * plane / 2 : channel * plane);
    }
    return static_cast<int>(channel * plane);
}

int CImageLayout2D::GetPixelPitch(int channel) const {
    const FormatInfo& row = geometryOf(m_format, "ox::CImageLayout2D::GetPixelPitch");
    return channel == row.narrowChannel ? row.narrowPixelPitch : row.pixelPitch;
}

int CImageLayout2D::GetDefaultLinePitch(int channel) const {
    const FormatInfo& row = geometryOf(m_format, "ox::CImageLayout2D::GetDefaultLinePitch");
    const auto width = static_cast<std::uint32_t>(m_width);
    if (m_format == ibpfYUV422Planar) {
        if (channel < 0 || channel >= 3) {
            return -1;
        }
        return static_cast<int>(scaled(width, channel == 0 ? row.linePitch : row.chromaLinePitch));
    }
    return static_cast<int>(scaled(width, row.linePitch));
}

void CImageLayout2D::SetLinePitch(int pitch, int channel) {
    if (hasChannel(channel)) {
        m_linePitches[channel] = pitch;
    }
}

void CImageLayout2D::InitLinePitches(TImageBufferPixelFormat format) {
    const int count = GetChannelCount(format);
    for (int channel = 0; channel < count; ++channel) {
        m_linePitches[channel] = GetDefaultLinePitch(channel);
    }
    m_linePitchCount = count;
}

bool CImageLayout2D::GetAttribute(TBufferAttribute key, int& value) const {
    if (!HasAttribute(key)) {
        return false;
    }
    value = *m_attributes[key];
    return true;
}

bool CImageLayout2D::RemoveAttribute(TBufferAttribute key) {
    if (!HasAttribute(key)) {
        return false;
    }
    m_attributes[key].reset();
    return true;
}

}  // namespace ox
