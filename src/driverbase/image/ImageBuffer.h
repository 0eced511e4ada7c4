// The published description of the image that one request holds: its list "Image". The values are kept
// here as well, and publishing writes only those that changed. No lock of its own: the request's state
// keeps the stage that fills it, the worker that publishes it and the application's unlock apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/CompAccess.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CImageLayout2D;
class LogMsgWriter;

// Positions in the list; each is also the number of the property's dirty bit.
enum class ImageEntry : std::uint16_t {
    MemoryMode = 0,
    Data = 1,
    Size = 2,
    Footer = 3,
    FooterSize = 4,
    WidthTotal = 5,
    HeightTotal = 6,
    Width = 7,
    Height = 8,
    OffsetX = 9,
    OffsetY = 10,
    PixelFormat = 11,
    BytesPerPixel = 12,
    BayerMosaicParity = 13,
    ChannelCount = 14,
    ChannelDesc = 15,  // this and the following hold one value per channel
    PixelPitch = 16,
    LinePitch = 17,
    ChannelBitDepth = 18,
    ChannelOffset = 19,
};

// Values of "MemoryMode".
enum class RequestMemoryMode : int { Auto = 0, User = 1 };

class CImageBuffer {
public:
    static constexpr int kMaxChannels = 4;

    // The template "ImageBuffer" below `parent`, of which every request's list is a copy.
    static CCompAccess CreatePropertyList(CCompAccess parent);

    CImageBuffer(CCompAccess templateList, CCompAccess requestList, const std::string& name, LogMsgWriter* log,
                 std::uint16_t position);
    CImageBuffer(const CImageBuffer&) = delete;
    CImageBuffer& operator=(const CImageBuffer&) = delete;
    // The list goes with the request list that holds it.
    virtual ~CImageBuffer() = default;

    // Takes every value from the layout, which stays attached; null only detaches. The layout's errors pass.
    void UpdateFromLayout(CImageLayout2D* layout);
    // Writes the values that changed; without a layout it first clears the description. Never throws: a
    // failure is logged and the values are written again next time.
    void UpdateProps();
    CImageLayout2D* DetachLayout();
    CImageLayout2D* GetLayout() const { return m_layout; }
    // Lets an application describe a buffer of its own while it configures the request.
    void SetPropertyFlag(bool on);
    CCompAccess GetList() const { return m_caList; }

    void SetData(std::uint64_t data);
    void SetSize(std::uint64_t size);
    void SetFooter(std::uint64_t footer);
    void SetFooterSize(std::int64_t size);
    void SetWidthTotal(int value);
    void SetHeightTotal(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetOffsetX(int value);
    void SetOffsetY(int value);
    void SetPixelFormat(int value);
    void SetBytesPerPixel(int value);
    void SetBayerMosaicParity(int value);
    void SetChannelCount(int count);
    void SetChannelDesc(const std::string& text, int channel);
    void SetPixelPitch(int value, int channel);
    void SetLinePitch(int value, int channel);
    void SetChannelBitDepth(int value, int channel);
    void SetChannelOffset(int value, int channel);

    bool IsDirty(ImageEntry position) const;
    void MarkDirty(ImageEntry position);
    void ClearDirty() { m_dirtyMask = 0; }

private:
    using PerChannel = std::array<int, kMaxChannels>;

    template <class T>
    void set(T& kept, const T& value, ImageEntry position);
    void setChannelValue(PerChannel& kept, int value, int channel, ImageEntry position);
    void MarkChannelDataDirty();
    // An application may have written "Data" and "Size" while it configured the request; the kept values
    // follow what it wrote, so that the next change is compared with what is really published.
    void adoptPublishedBuffer();
    void clearDescription();
    void publish();
    CCompAccess entry(ImageEntry position) const { return m_caList[position]; }

    CImageLayout2D* m_layout = nullptr;
    CCompAccess m_caList;
    std::uint32_t m_dirtyMask = 0;
    std::uint64_t m_data = 0;
    std::uint64_t m_size = 0;
    int m_pixelFormat = 0;
    std::uint64_t m_footer = 0;
    std::int64_t m_footerSize = 0;
    int m_channelCount = 0;
    PerChannel m_pixelPitch{};
    PerChannel m_linePitch{};
    PerChannel m_channelOffset{};
    PerChannel m_channelBitDepth{};
    std::array<std::string, kMaxChannels> m_channelDesc;
    int m_bytesPerPixel = 0;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_width = 0;
    int m_height = 0;
    int m_widthTotal = 0;
    int m_heightTotal = 0;
    int m_bayerMosaicParity = -1;
    LogMsgWriter* m_log;

    USAGE(CImageBuffer)
};

}  // namespace ox
