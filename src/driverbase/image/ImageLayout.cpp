/*
 * Works out how an image of a given pixel format lies in memory and ties that to a buffer. One
 * table holds the geometry of the formats; the per-format queries read a row of it and throw
 * EImageLayout where the table has no answer. An image combines its row with width and height to
 * get size, line pitches and plane offsets. Allocate checks and stores these, then passes the byte
 * count to the base class, which grows an attached buffer to hold the image and the footer right
 * behind it.
 */
#include "driverbase/image/ImageLayout.h"

#include <cstdio>
#include <limits>

#include "platform/os/DebugOutput.h"

namespace ox {
namespace {

// w·num/den in 32-bit unsigned arithmetic, as every pitch and size of the model is computed.
struct Ratio {
    std::uint32_t num;
    // 0 in the empty ratios of formats without geometry, so those formats have to be refused
    // before anything divides by it.
    std::uint32_t den;
};

constexpr int kNoChannel = -1;

// Bits that combine, as in kPlanar | kRgb. kPacked is 0 and can't be tested for; it stands for the
// absence of kPlanar.
enum Family : unsigned { kPacked = 0, kPlanar = 1, kRgb = 2, kYuv = 4 };

// The numbers of a row need not multiply out: ibpfMono12Packed_V1 lists 2 bytes per pixel but
// takes 3/2, and ibpfRGBx888Planar lists 3 but takes 4. Allocate goes by `size`, not by
// `bytesPerPixel`.
struct FormatInfo {
    TImageBufferPixelFormat format;
    const char* name;  // with the "ibpf" prefix; null for the value that names no format
    int bytesPerPixel;
    int channels;  // 0 for the formats without geometry
    int bitDepth;
    const char* channelLetters;  // one letter per channel of a colour format
    Ratio linePitch;             // of channel 0
    // Differs from linePitch in ibpfYUV422Planar alone, the one format for which
    // GetDefaultLinePitch reads it.
    Ratio chromaLinePitch;       // of channels 1 and 2
    int pixelPitch;
    // Packed 4:2:2 formats hold two Y for each U and V: ibpfYUV422Packed has a Y every 2 bytes but
    // a U every 4. In the UYVY order Y is channel 1, so that is the narrow one there.
    int narrowChannel;  // a channel whose pixel pitch differs, or kNoChannel
    int narrowPixelPitch;
    Ratio size;  // bytes of the whole image per pixel, rounded up
    unsigned family;
};

constexpr Ratio r(std::uint32_t num, std::uint32_t den = 1) {
    return {num, den};
}

constexpr std::size_t kPrefixLength = 4;  // "ibpf"

// Indexed by the format's value plus one.
// clang-format off
constexpr FormatInfo kFormats[] = {
    {ibpfAuto, "ibpfAuto", 0, 0, 0, "", {}, {}, 0, kNoChannel, 0, {}, kPacked},
    {ibpfRaw, "ibpfRaw", 0, 0, 0, "", {}, {}, 0, kNoChannel, 0, {}, kPacked},
    {ibpfMono8, "ibpfMono8", 1, 1, 8, "", r(1), r(1), 1, kNoChannel, 0, r(1), kPlanar},
    {ibpfMono16, "ibpfMono16", 2, 1, 16, "", r(2), r(2), 2, kNoChannel, 0, r(2), kPlanar},
    {ibpfRGBx888Packed, "ibpfRGBx888Packed", 4, 3, 8, "RGB", r(4), r(4), 4, kNoChannel, 0, r(4), kRgb},
    {ibpfYUV422Packed, "ibpfYUV422Packed", 2, 3, 8, "YUV", r(2), r(2), 4, 0, 2, r(2), kYuv},
    {ibpfRGBx888Planar, "ibpfRGBx888Planar", 3, 3, 8, "RGB", r(1), r(1), 1, kNoChannel, 0, r(4), kPlanar | kRgb},
    {ibpfMono10, "ibpfMono10", 2, 1, 10, "", r(2), r(2), 2, kNoChannel, 0, r(2), kPlanar},
    {ibpfMono12, "ibpfMono12", 2, 1, 12, "", r(2), r(2), 2, kNoChannel, 0, r(2), kPlanar},
    {ibpfMono14, "ibpfMono14", 2, 1, 14, "", r(2), r(2), 2, kNoChannel, 0, r(2), kPlanar},
    {ibpfRGB888Packed, "ibpfRGB888Packed", 3, 3, 8, "RGB", r(3), r(3), 3, kNoChannel, 0, r(3), kRgb},
    {ibpfYUV444Planar, "ibpfYUV444Planar", 3, 3, 8, "YUV", r(1), r(1), 1, kNoChannel, 0, r(3), kPlanar | kYuv},
    {ibpfMono32, "ibpfMono32", 4, 1, 32, "", r(4), r(4), 4, kNoChannel, 0, r(4), kPlanar},
    {ibpfYUV422Planar, "ibpfYUV422Planar", 2, 3, 8, "YUV", r(1), r(1, 2), 1, kNoChannel, 0, r(2), kPlanar | kYuv},
    {ibpfRGB101010Packed, "ibpfRGB101010Packed", 6, 3, 10, "RGB", r(6), r(6), 6, kNoChannel, 0, r(6), kRgb},
    {ibpfRGB121212Packed, "ibpfRGB121212Packed", 6, 3, 12, "RGB", r(6), r(6), 6, kNoChannel, 0, r(6), kRgb},
    {ibpfRGB141414Packed, "ibpfRGB141414Packed", 6, 3, 14, "RGB", r(6), r(6), 6, kNoChannel, 0, r(6), kRgb},
    {ibpfRGB161616Packed, "ibpfRGB161616Packed", 6, 3, 16, "RGB", r(6), r(6), 6, kNoChannel, 0, r(6), kRgb},
    {ibpfYUV422_UYVYPacked, "ibpfYUV422_UYVYPacked", 2, 3, 8, "UYV", r(2), r(2), 4, 1, 2, r(2), kYuv},
    {ibpfMono12Packed_V2, "ibpfMono12Packed_V2", 2, 1, 12, "", r(3, 2), r(3, 2), 2, kNoChannel, 0, r(3, 2), kPacked},
    {static_cast<TImageBufferPixelFormat>(19), nullptr, 0, 0, 0, "", {}, {}, 0, kNoChannel, 0, {}, kPacked},
    {ibpfYUV422_10Packed, "ibpfYUV422_10Packed", 4, 3, 10, "YUV", r(4), r(4), 8, 0, 4, r(4), kYuv},
    {ibpfYUV422_UYVY_10Packed, "ibpfYUV422_UYVY_10Packed", 4, 3, 10, "UYV", r(4), r(4), 8, 1, 4, r(4), kYuv},
    {ibpfBGR888Packed, "ibpfBGR888Packed", 3, 3, 8, "BGR", r(3), r(3), 3, kNoChannel, 0, r(3), kRgb},
    {ibpfBGR101010Packed_V2, "ibpfBGR101010Packed_V2", 4, 3, 10, "BGR", r(4), r(4), 4, kNoChannel, 0, r(4), kRgb},
    {ibpfYUV444_UYVPacked, "ibpfYUV444_UYVPacked", 3, 3, 8, "UYV", r(3), r(3), 3, kNoChannel, 0, r(3), kYuv},
    {ibpfYUV444_UYV_10Packed, "ibpfYUV444_UYV_10Packed", 6, 3, 10, "UYV", r(6), r(6), 6, kNoChannel, 0, r(6), kYuv},
    {ibpfYUV444Packed, "ibpfYUV444Packed", 3, 3, 8, "YUV", r(3), r(3), 3, kNoChannel, 0, r(3), kYuv},
    {ibpfYUV444_10Packed, "ibpfYUV444_10Packed", 6, 3, 10, "YUV", r(6), r(6), 6, kNoChannel, 0, r(6), kYuv},
    {ibpfMono12Packed_V1, "ibpfMono12Packed_V1", 2, 1, 12, "", r(3, 2), r(3, 2), 2, kNoChannel, 0, r(3, 2), kPacked},
};
// clang-format on

constexpr bool kTableInOrder = [] {
    // rowOf finds a row by arithmetic alone, so a misplaced row would give one format the geometry
    // of another. Row 0 must hold the value -1, row 2 the value 1; otherwise the static_assert
    // stops the build.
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
    // ibpfAuto is -1 and lands on row 0. The value 19 lands on row 20, which has no name and
    // counts as unknown, like values outside the table.
    if (index < 0 || index >= static_cast<int>(std::size(kFormats)) || kFormats[index].name == nullptr) {
        return nullptr;
    }
    return &kFormats[index];
}

// The row of a format that has geometry; `where` names the caller in the error.
const FormatInfo& geometryOf(TImageBufferPixelFormat format, const char* where) {
    const FormatInfo* row = rowOf(format);
    // ibpfAuto and ibpfRaw have a named row but 0 channels, so they pass rowOf and are refused
    // here.
    if (row == nullptr || row->channels == 0) {
        throw EImageLayout(formatted(kUnhandledFormat, where, format));
    }
    return *row;
}

std::uint32_t scaled(std::uint32_t width, Ratio ratio) {
    // Rounds down, unlike the image size: a width of 641 at 3/2 gives 1923 / 2 = 961.
    return width * ratio.num / ratio.den;
}

// Planes of the formats that have them, as multiples of w·h/2.
int planeCount(TImageBufferPixelFormat format) {
    switch (format) {
        case ibpfRGBx888Planar:
            // One plane more than the format has channels; the table's size of 4 bytes per pixel
            // includes it.
            return 4;
        case ibpfYUV444Planar:
        case ibpfYUV422Planar:
            return 3;
        default:
            // Covers ibpfMono8 and the other one-channel formats marked kPlanar too: their single
            // plane starts at 0, so there is no offset to work out.
            return 0;
    }
}

// The size of the image in bytes, or nothing when it would not fit the model's 32-bit offsets.
std::optional<std::uint32_t> imageSize(const FormatInfo& row, int width, int height) {
    // The sides are taken as unsigned, so a negative width turns into more than two billion and
    // fails the pitch test below.
    const std::uint64_t pixels = std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height);
    // Adding den - 1 rounds up: 5 pixels at 3/2 give (15 + 1) / 2 = 8 bytes. For huge images this
    // product can itself wrap, which is why `pixels` is tested as well.
    const std::uint64_t size = (pixels * row.size.num + row.size.den - 1) / row.size.den;
    const std::uint64_t pitch =
        std::uint64_t{static_cast<std::uint32_t>(width)} * row.linePitch.num / row.linePitch.den;
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
    // The pitch needs its own test because a height of 0 makes the other two 0. At 40000 x 40000
    // in ibpfMono16, 1.6 billion pixels pass, but 3.2 billion bytes exceed 2,147,483,647 and the
    // image is refused.
    if (pixels > kLimit || size > kLimit || pitch > kLimit) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(size);
}

}  // namespace

// CImageLayout

std::uint8_t* CImageLayout::GetFooterPointer() const {
    // The footer follows the image directly, so a pointer obtained earlier is out of date once the
    // size or the buffer changes.
    std::uint8_t* data = GetDataPtr();
    return data != nullptr ? data + m_size : nullptr;
}

bool CImageLayout::growBuffer() {
    // A negative footer size counts as no footer instead of wrapping to a huge number. Callers
    // have to check m_buffer for null first.
    const std::uint64_t footer = m_footerSize > 0 ? static_cast<std::uint64_t>(m_footerSize) : 0;
    return m_buffer->EnsureCapacity(m_size + footer);
}

// The size is kept even without a buffer, and AttachBuffer grows the buffer to it later. False
// means that no buffer is attached or that EnsureCapacity returned false.
bool CImageLayout::SetSize(std::uint64_t size) {
    m_size = size;
    return m_buffer != nullptr && growBuffer();
}

// Takes ownership. An earlier buffer is reported and, if the report returns, still replaced and
// thereby destroyed. Passing null leaves the layout without a buffer and returns false.
bool CImageLayout::AttachBuffer(std::unique_ptr<CBuffer> buffer) {
    if (m_buffer != nullptr) {
        os::reportAssertion("A buffer is attached to a layout that already has one");
    }
    m_buffer = std::move(buffer);
    return m_buffer != nullptr && growBuffer();
}

void CImageLayout::UnlockBuffer() {
    // The buffer is let go when Unlock returns true; one that is not locked, or whose Unlock
    // returns false, stays attached.
    if (m_buffer != nullptr && m_buffer->IsLocked() && m_buffer->Unlock()) {
        m_buffer.reset();
    }
}

void CImageLayout::UnlockDeliveredBuffer() {
    if (m_buffer != nullptr && m_buffer->IsLocked() && m_buffer->Unlock()) {
        // Has to come before reset(), after which there is no object left to call. This step is
        // the difference from UnlockBuffer.
        m_buffer->ReserveForOwner();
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

// The channels of a format share one depth, so the channel number is neither used nor checked.
int CImageLayout2D::GetChannelBitDepth(TImageBufferPixelFormat format, int /*channel*/) {
    return geometryOf(format, "ox::CImageLayout2D::GetChannelBitDepth").bitDepth;
}

std::uint32_t CImageLayout2D::GetMaxChannelValue(TImageBufferPixelFormat format) {
    const int depth = geometryOf(format, "ox::CImageLayout2D::GetMaxChannelValue").bitDepth;
    // ibpfMono12 gives 4095. The 64-bit shift is needed for ibpfMono32, where 1 << 32 would not
    // fit in 32 bits.
    return static_cast<std::uint32_t>((std::uint64_t{1} << depth) - 1);
}

const char* CImageLayout2D::GetPixelFormatAsString(TImageBufferPixelFormat format) {
    const FormatInfo* row = rowOf(format);
    // ibpfAuto and ibpfRaw have names, so this works for them although the geometry queries throw.
    if (row == nullptr) {
        throw EImageLayout(formatted(kUnhandledFormat, "ox::CImageLayout2D::GetPixelFormatAsString", format));
    }
    return row->name;
}

const char* CImageLayout2D::GetPixelFormatAsString_Stripped(TImageBufferPixelFormat format) {
    const FormatInfo* row = rowOf(format);
    if (row == nullptr) {
        throw EImageLayout(formatted(kUnhandledFormat, "ox::CImageLayout2D::GetPixelFormatAsString_Stripped", format));
    }
    // Points into the table's string literal, so the caller has nothing to free.
    return row->name + kPrefixLength;
}

bool CImageLayout2D::IsPlanarFormat(TImageBufferPixelFormat format) {
    // Also true for the unpacked mono formats such as ibpfMono8, which the table marks kPlanar.
    return (geometryOf(format, "ox::CImageLayout2D::IsPlanarFormat").family & kPlanar) != 0;
}

bool CImageLayout2D::IsRGBFormat(TImageBufferPixelFormat format) {
    return (geometryOf(format, "ox::CImageLayout2D::IsRGBFormat").family & kRgb) != 0;
}

bool CImageLayout2D::IsYUVFormat(TImageBufferPixelFormat format) {
    return (geometryOf(format, "ox::CImageLayout2D::IsYUVFormat").family & kYuv) != 0;
}

bool CImageLayout2D::IsMono2ByteFormat(TImageBufferPixelFormat format) {
    const FormatInfo& row = geometryOf(format, "ox::CImageLayout2D::IsMono2ByteFormat");
    // Both ibpfMono12Packed formats match as well, since the table lists 2 bytes per pixel for
    // them.
    return row.channels == 1 && row.bytesPerPixel == 2;
}

bool CImageLayout2D::IsRGBHighBitFormat(TImageBufferPixelFormat format) {
    const FormatInfo& row = geometryOf(format, "ox::CImageLayout2D::IsRGBHighBitFormat");
    return (row.family & kRgb) != 0 && row.bitDepth >= 9 && row.bitDepth <= 16;
}

// CImageLayout2D: one image

CImageLayout2D::CImageLayout2D(TImageBufferPixelFormat format) : m_format(format) {
    // Throws for a format without geometry, so no layout can be constructed with ibpfRaw or
    // ibpfAuto.
    InitLinePitches(format);
}

bool CImageLayout2D::Allocate(TImageBufferPixelFormat format, int width, int height) {
    // A size that wrapped at 32 bits would leave the image without memory behind it.
    if (const FormatInfo* row = rowOf(format); row != nullptr && row->channels != 0) {
        // Tested before any member changes, so an image that is too large leaves the layout as it
        // was. A format without geometry skips this test, and InitLinePitches throws for it below.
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
    // The optional holds a value, because the same format and sides passed the test above. False
    // can simply mean that no buffer is attached yet; the geometry is stored all the same.
    return SetSize(*imageSize(geometryOf(format, "ox::CImageLayout2D::Allocate"), width, height));
}

void CImageLayout2D::SetPixelFormat(TImageBufferPixelFormat format) {
    GetChannelCount(format);  // refuses a format without geometry before anything changes
    m_format = format;
    // Replaces pitches set through SetLinePitch with the defaults. The image size and the buffer
    // stay as they were.
    InitLinePitches(format);
}

std::string CImageLayout2D::GetChannelDesc(int channel) const {
    const FormatInfo& row = geometryOf(m_format, "ox::CImageLayout2D::GetChannelDesc");
    // A single channel is described by the format, "Mono8" for ibpfMono8, whatever channel is
    // passed. Colour formats give one letter: channel 0 of ibpfBGR888Packed is "B".
    if (row.channels == 1) {
        return row.name + kPrefixLength;
    }
    if (channel < 0 || channel >= row.channels) {
        char text[256];
        std::snprintf(text, sizeof(text), "Invalid channel(%d) encountered in '%s' for format '%s'", channel,
                      "ox::CImageLayout2D::GetChannelDesc", GetPixelFormatAsString(m_format));
        throw EImageLayout(text);
    }
    return std::string(1, row.channelLetters[channel]);
}

int CImageLayout2D::GetChannelOffset(int channel) const {
    // Called for its exception; the row is not needed.
    geometryOf(m_format, "ox::CImageLayout2D::GetChannelOffset");
    const int planes = planeCount(m_format);
    // Packed formats report 0 for each channel, so the offset does not tell R, G and B apart
    // within a pixel.
    if (planes == 0) {
        return 0;
    }
    if (channel < 0 || channel >= planes) {
        return -1;
    }
    const std::uint32_t plane = static_cast<std::uint32_t>(m_width) * static_cast<std::uint32_t>(m_height);
    // The chroma planes are half the size of the luma plane. At 640 x 480, channel 1 starts at
    // 307,200 and channel 2 at 3 * 307,200 / 2 = 460,800, leaving 153,600 bytes up to the full
    // 614,400.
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
    // At a width of 640, channel 0 gets 640 bytes and channels 1 and 2 get 320. The other formats
    // ignore the channel number, so -1 can come from this branch alone.
    if (m_format == ibpfYUV422Planar) {
        if (channel < 0 || channel >= 3) {
            return -1;
        }
        return static_cast<int>(scaled(width, channel == 0 ? row.linePitch : row.chromaLinePitch));
    }
    return static_cast<int>(scaled(width, row.linePitch));
}

void CImageLayout2D::SetLinePitch(int pitch, int channel) {
    // A channel that hasChannel refuses is ignored without an error. The image size does not
    // follow a changed pitch.
    if (hasChannel(channel)) {
        m_linePitches[channel] = pitch;
    }
}

// `format` supplies just the channel count; the pitches come from m_format and m_width through
// GetDefaultLinePitch, so callers have to store both first. A format without geometry throws
// before any pitch is overwritten.
void CImageLayout2D::InitLinePitches(TImageBufferPixelFormat format) {
    const int count = GetChannelCount(format);
    for (int channel = 0; channel < count; ++channel) {
        m_linePitches[channel] = GetDefaultLinePitch(channel);
    }
    m_linePitchCount = count;
}

bool CImageLayout2D::GetAttribute(TBufferAttribute key, int& value) const {
    // `value` stays untouched when the attribute is missing, so the caller has to check the result
    // or preset it.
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
