// The description of one image: format, geometry, attributes and the buffer that holds its bytes. A layout
// has no lock; it belongs to one request or filter at a time. The static functions are the pixel-format
// model of the whole module and may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "driverbase/image/Buffer.h"
#include "driverbase/image/PixelFormat.h"
#include "foundation/Error.h"
#include "foundation/UsageInfo.h"

namespace ox {

// Image data, followed by an optional footer, in a buffer that the layout owns.
class CImageLayout {
public:
    CImageLayout() = default;
    CImageLayout(const CImageLayout&) = delete;
    CImageLayout& operator=(const CImageLayout&) = delete;
    virtual ~CImageLayout() = default;

    // Both are null without a buffer or with a buffer that has no memory.
    std::uint8_t* GetDataPtr() const { return m_buffer ? m_buffer->GetBufferPointer() : nullptr; }
    std::uint8_t* GetFooterPointer() const;

    std::uint64_t GetSize() const { return m_size; }
    // Grows the buffer to image plus footer; true when that replaced its memory.
    bool SetSize(std::uint64_t size);
    std::int64_t GetFooterSize() const { return m_footerSize; }
    void SetFooterSize(std::int64_t size) { m_footerSize = size; }

    CBuffer* GetBuffer() const { return m_buffer.get(); }
    // Grows the buffer like SetSize. It stays attached when that throws.
    bool AttachBuffer(std::unique_ptr<CBuffer> buffer);
    std::unique_ptr<CBuffer> DetachBuffer() { return std::move(m_buffer); }
    // Releases the lock of a locked buffer, which is the end of an auto-delete buffer.
    void UnlockBuffer();
    // The same for an image that has been delivered: memory that this gives back is kept for the next image of
    // the buffer's owner.
    void UnlockDeliveredBuffer();

private:
    bool growBuffer();

    std::unique_ptr<CBuffer> m_buffer;
    std::uint64_t m_size = 0;
    std::int64_t m_footerSize = 0;

    USAGE(CImageLayout)
};

// Whatever needs the geometry of a format throws EImageLayout for ibpfAuto, ibpfRaw and values that name none.
class CImageLayout2D : public CImageLayout {
public:
    enum TBufferAttribute : std::int32_t {
        baBayerMosaicParity = 0,  // a TBayerMosaicParity; present only on a raw mosaic
        baOffsetX = 1,
        baOffsetY = 2,
        baWidthTotal = 3,  // of the larger image that this one is a part of
        baHeightTotal = 4,
        baSingleLineCorrection = 5,  // 1: one correction line serves all lines (two for a mosaic)
    };

    static constexpr int kMaxChannels = 3;

    static int GetBytesPerPixel(TImageBufferPixelFormat format);
    static int GetChannelCount(TImageBufferPixelFormat format);
    static int GetChannelBitDepth(TImageBufferPixelFormat format, int channel = 0);
    static std::uint32_t GetMaxChannelValue(TImageBufferPixelFormat format);
    static const char* GetPixelFormatAsString(TImageBufferPixelFormat format);           // "ibpfMono8"
    static const char* GetPixelFormatAsString_Stripped(TImageBufferPixelFormat format);  // "Mono8"
    // The unpacked grey formats count as planar, the two packed 12-bit ones do not.
    static bool IsPlanarFormat(TImageBufferPixelFormat format);
    static bool IsPackedFormat(TImageBufferPixelFormat format) { return !IsPlanarFormat(format); }
    static bool IsRGBFormat(TImageBufferPixelFormat format);
    static bool IsYUVFormat(TImageBufferPixelFormat format);
    // Includes the two packed 12-bit formats, which report two bytes per pixel.
    static bool IsMono2ByteFormat(TImageBufferPixelFormat format);
    static bool IsRGBHighBitFormat(TImageBufferPixelFormat format);

    explicit CImageLayout2D(TImageBufferPixelFormat format);

    // Describes a new image with default line pitches. The buffer and its bytes are kept when the image
    // fits; true when its memory was replaced. An image too large for 32-bit offsets is refused.
    bool Allocate(TImageBufferPixelFormat format, int width, int height);

    TImageBufferPixelFormat GetPixelFormat() const { return m_format; }
    // Relabels the image: resets the line pitches, leaves buffer, size, width and height alone.
    void SetPixelFormat(TImageBufferPixelFormat format);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Changes nothing but the height.
    void SetHeight(int height) { m_height = height; }

    int GetBytesPerPixel() const { return GetBytesPerPixel(m_format); }
    int GetChannelCount() const { return GetChannelCount(m_format); }
    int GetChannelBitDepth() const { return GetChannelBitDepth(m_format); }
    std::uint32_t GetMaxChannelValue() const { return GetMaxChannelValue(m_format); }

    std::string GetChannelDesc(int channel) const;
    // Offset of the channel's plane from the data pointer: 0 without planes, -1 beyond the last plane.
    int GetChannelOffset(int channel) const;
    int GetPixelPitch(int channel = 0) const;
    int GetDefaultLinePitch(int channel) const;
    // -1 for a channel that the format does not have.
    int GetLinePitch(int channel = 0) const { return hasChannel(channel) ? m_linePitches[channel] : -1; }
    void SetLinePitch(int pitch, int channel);
    void InitLinePitches(TImageBufferPixelFormat format);

    // A key that names no attribute is never present and cannot be set.
    bool HasAttribute(TBufferAttribute key) const { return isKey(key) && m_attributes[key].has_value(); }
    // Leaves value alone when the attribute is absent.
    bool GetAttribute(TBufferAttribute key, int& value) const;
    int GetAttributeOr(TBufferAttribute key, int fallback) const {
        return HasAttribute(key) ? *m_attributes[key] : fallback;
    }
    void SetAttribute(TBufferAttribute key, int value) {
        if (isKey(key)) {
            m_attributes[key] = value;
        }
    }
    bool RemoveAttribute(TBufferAttribute key);
    void CopyAttributes(const CImageLayout2D& source) { m_attributes = source.m_attributes; }

private:
    static bool isKey(TBufferAttribute key) { return key >= baBayerMosaicParity && key <= baSingleLineCorrection; }
    bool hasChannel(int channel) const { return channel >= 0 && channel < m_linePitchCount; }

    TImageBufferPixelFormat m_format;
    int m_width = 0;
    int m_height = 0;
    std::array<std::optional<int>, baSingleLineCorrection + 1> m_attributes;
    std::array<int, kMaxChannels> m_linePitches{};
    int m_linePitchCount = 0;

    USAGE(CImageLayout2D)
};

// The "ibpf" name of the layout's format, for messages.
inline const char* GetPixelFormatName(const CImageLayout2D& layout) {
    return CImageLayout2D::GetPixelFormatAsString(layout.GetPixelFormat());
}

}  // namespace ox
