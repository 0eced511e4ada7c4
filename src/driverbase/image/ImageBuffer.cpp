/*
 * Describes a captured image to the outside as a list of properties. A constant table drives the
 * creation of a template list, and each CImageBuffer works on a copy of it. The setters compare a
 * new value with the kept member and mark dirty bits, one per list position, without touching the
 * list. UpdateFromLayout feeds the setters from an attached layout; UpdateProps then carries the
 * dirty values into the list and clears the bits. Data and Size can also change from the list's
 * side, so both paths read them back before comparing.
 */
#include "driverbase/image/ImageBuffer.h"

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

#include "driverbase/image/ImageLayout.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {
namespace {

// Data at position 1 gives the mask 2, ChannelOffset at 19 gives 1 << 19. Positions have to stay
// below 32, the width of the mask.
constexpr std::uint32_t bitOf(ImageEntry entry) {
    return std::uint32_t{1} << static_cast<unsigned>(entry);
}

constexpr int kNoLevel = -1;

// One property of the template. The row's place in kProperties decides when the property is
// created, `position` where it sits: PixelFormat is created second but sits at 11.
struct PropertyRow {
    ImageEntry position;
    const char* name;
    ValueType type;
    std::uint32_t flags;
    // Pointers ignore it as well and start as null.
    int initial;  // ignored for text
    int level;
    const char* doc;
    // Left empty for PixelFormat, whose names CreatePropertyList takes from the layout's format
    // table.
    std::span<const DictEntry> dictionary;
};

constexpr DictEntry kMemoryModes[] = {{"Auto", RequestMemoryMode::Auto}, {"User", RequestMemoryMode::User}};
constexpr DictEntry kParities[] = {{"Undefined", bmpUndefined},
                                   {"Green-red", bmpGreenRed},
                                   {"Red-green", bmpRedGreen},
                                   {"Blue-green", bmpBlueGreen},
                                   {"Green-blue", bmpGreenBlue}};
// In the order of the dictionary; Auto, YUV444Planar and Mono32 are not offered.
constexpr TImageBufferPixelFormat kPublishedFormats[] = {
    ibpfRaw,
    ibpfMono8,
    ibpfMono10,
    ibpfMono12,
    ibpfMono12Packed_V1,
    ibpfMono12Packed_V2,
    ibpfMono14,
    ibpfMono16,
    ibpfBGR888Packed,
    ibpfBGR101010Packed_V2,
    ibpfRGB888Packed,
    ibpfRGB101010Packed,
    ibpfRGB121212Packed,
    ibpfRGB141414Packed,
    ibpfRGB161616Packed,
    ibpfRGBx888Packed,
    ibpfRGBx888Planar,
    ibpfYUV422Packed,
    ibpfYUV422_UYVYPacked,
    ibpfYUV422_10Packed,
    ibpfYUV422_UYVY_10Packed,
    ibpfYUV444_UYVPacked,
    ibpfYUV444_UYV_10Packed,
    ibpfYUV444Packed,
    ibpfYUV444_10Packed,
    ibpfYUV422Planar,
};

constexpr std::uint32_t kReadOnly = CompFlag::ReadOnly;  // 5
constexpr std::uint32_t kPerChannel = CompFlag::Read;    // 1: the count follows the channels

// In the order in which they are created.
constexpr PropertyRow kProperties[] = {
    {ImageEntry::MemoryMode, "MemoryMode", ValueType::Int, kReadOnly, 0, 2,
     "The memory mode this request is configured for", kMemoryModes},
    {ImageEntry::PixelFormat,
     "PixelFormat",
     ValueType::Int,
     kReadOnly,
     0,
     kNoLevel,
     "The pixel format of this request",
     {}},
    {ImageEntry::Data,
     "Data",
     ValueType::Pointer,
     kReadOnly,
     0,
     1,
     "The address of the first byte of captured data in memory",
     {}},
    {ImageEntry::Size, "Size", ValueType::Int, kReadOnly, 0, 1, "The size of the captured image(in bytes)", {}},
    {ImageEntry::Footer,
     "Footer",
     ValueType::Pointer,
     kReadOnly,
     0,
     2,
     "The base address of the image footer(0 if there is no footer)",
     {}},
    {ImageEntry::FooterSize,
     "FooterSize",
     ValueType::Int,
     kReadOnly,
     0,
     2,
     "The size of the image footer(in bytes)(0 if there is no footer)",
     {}},
    {ImageEntry::PixelPitch,
     "PixelPitch",
     ValueType::Int,
     kPerChannel,
     0,
     1,
     "The distance between two consecutive pixels of the image(in bytes)",
     {}},
    {ImageEntry::ChannelCount,
     "ChannelCount",
     ValueType::Int,
     kReadOnly,
     1,
     kNoLevel,
     "The number of channels of the image",
     {}},
    {ImageEntry::ChannelOffset,
     "ChannelOffset",
     ValueType::Int,
     kPerChannel,
     0,
     1,
     "The offset of a channel relative to the frst byte of the first channel of the image(in bytes)",
     {}},
    {ImageEntry::ChannelBitDepth,
     "ChannelBitDepth",
     ValueType::Int,
     kPerChannel,
     0,
     1,
     "The amount of bits occupied by each pixel in a channel(in bits)",
     {}},
    {ImageEntry::LinePitch,
     "LinePitch",
     ValueType::Int,
     kPerChannel,
     0,
     1,
     "The distance between two consecutive lines of the image(in bytes)",
     {}},
    {ImageEntry::ChannelDesc,
     "ChannelDesc",
     ValueType::String,
     kPerChannel,
     0,
     kNoLevel,
     "A string describing each channel of the image",
     {}},
    {ImageEntry::BytesPerPixel,
     "BytesPerPixel",
     ValueType::Int,
     kReadOnly,
     0,
     1,
     "The size of a single pixel(in bytes)",
     {}},
    {ImageEntry::OffsetX,
     "OffsetX",
     ValueType::Int,
     kReadOnly,
     0,
     kNoLevel,
     "The horizontal offset from the origin to the AOI(in pixel)",
     {}},
    {ImageEntry::OffsetY,
     "OffsetY",
     ValueType::Int,
     kReadOnly,
     0,
     kNoLevel,
     "The vertical offset from the origin to the AOI(in pixel)",
     {}},
    {ImageEntry::Width, "Width", ValueType::Int, kReadOnly, 0, kNoLevel, "The width of the image(in pixel)", {}},
    {ImageEntry::Height, "Height", ValueType::Int, kReadOnly, 0, kNoLevel, "The height of the image(in pixel)", {}},
    {ImageEntry::WidthTotal,
     "WidthTotal",
     ValueType::Int,
     kReadOnly,
     0,
     1,
     "If this buffer is part of a larger image, this property will contain the full image width",
     {}},
    {ImageEntry::HeightTotal,
     "HeightTotal",
     ValueType::Int,
     kReadOnly,
     0,
     1,
     "If this buffer is part of a larger image, this property will contain the full image height",
     {}},
    {ImageEntry::BayerMosaicParity, "BayerMosaicParity", ValueType::Int, kReadOnly, bmpUndefined, 1,
     "The type of color filter that is applied to the image", kParities},
};

// The setters record a difference only, so that publishing writes what changed.
constexpr ImageEntry kChannelEntries[] = {ImageEntry::ChannelDesc, ImageEntry::PixelPitch, ImageEntry::LinePitch,
                                          ImageEntry::ChannelBitDepth, ImageEntry::ChannelOffset};

void* asPointer(std::uint64_t address) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
}

// The sizes are published in 32 bits.
int low32(std::uint64_t value) {
    // Keeps the low 32 bits: 3,000,000,000 is published as -1,294,967,296, and
    // adoptPublishedBuffer turns that back for Size. A footer size of -1 stays -1.
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

}  // namespace

// Registers the list below `parent`, then takes each table row through registration, dictionary,
// start value, level and doc string. The result is what the constructor expects as `templateList`.
CCompAccess CImageBuffer::CreatePropertyList(CCompAccess parent) {
    const ListBuilder list = ListBuilder(parent.listRegister("ImageBuffer", 0, CompFlag::Read, kFirstFreeIndex))
                                 .doc("The list contains features describing the captured image data");
    for (const PropertyRow& row : kProperties) {
        const CCompAccess property = list.propRegister(row.name, row.type, row.flags, 1, {}, row.position);
        for (const DictEntry& entry : row.dictionary) {
            property.propAddTranslationEntry(entry.name, entry.value);
        }
        if (row.position == ImageEntry::PixelFormat) {
            // The names come from the layout's format table without their prefix, so ibpfMono8
            // appears as "Mono8". The call throws for a format without a name, so each published
            // format needs a named row there.
            for (const TImageBufferPixelFormat format : kPublishedFormats) {
                property.propAddTranslationEntry(CImageLayout2D::GetPixelFormatAsString_Stripped(format), format);
            }
        }
        switch (row.type) {
            case ValueType::Pointer:
                property.propWriteP(nullptr);
                break;
            case ValueType::String:
                property.propWriteS({});
                break;
            default:
                property.propWriteI(row.initial);
        }
        if (row.level != kNoLevel) {
            property.compSetParam45(row.level);
        }
        property.compSetDocString(row.doc);
    }
    return list;
}

// Copies the template under `name` into the request list and keeps the copy's first child, which
// is what entry() indexes. Nothing is dirty yet, so the list keeps its start values until the
// first publish.
CImageBuffer::CImageBuffer(CCompAccess templateList, CCompAccess requestList, const std::string& name,
                           LogMsgWriter* log, std::uint16_t position)
    : m_caList(requestList.compCreateFromSource(templateList, name, position).compFirstChild()), m_log(log) {}

// Setters

template <class T>
void CImageBuffer::set(T& kept, const T& value, ImageEntry position) {
    // Setting a value back doesn't clear the bit: going from 5 to 7 to 5 between two publishes
    // writes 5 again, which costs a write but loses nothing.
    if (kept != value) {
        kept = value;
        MarkDirty(position);
    }
}

void CImageBuffer::setChannelValue(PerChannel& kept, int value, int channel, ImageEntry position) {
    // Channels outside 0 to 3 are dropped without an error, which keeps a larger channel number
    // from writing past the arrays.
    if (channel >= 0 && channel < kMaxChannels) {
        set(kept[channel], value, position);
    }
}

void CImageBuffer::SetData(std::uint64_t data) {
    set(m_data, data, ImageEntry::Data);
}
void CImageBuffer::SetSize(std::uint64_t size) {
    set(m_size, size, ImageEntry::Size);
}
void CImageBuffer::SetFooter(std::uint64_t footer) {
    set(m_footer, footer, ImageEntry::Footer);
}
void CImageBuffer::SetFooterSize(std::int64_t size) {
    set(m_footerSize, size, ImageEntry::FooterSize);
}
void CImageBuffer::SetWidthTotal(int value) {
    set(m_widthTotal, value, ImageEntry::WidthTotal);
}
void CImageBuffer::SetHeightTotal(int value) {
    set(m_heightTotal, value, ImageEntry::HeightTotal);
}
void CImageBuffer::SetWidth(int value) {
    set(m_width, value, ImageEntry::Width);
}
void CImageBuffer::SetHeight(int value) {
    set(m_height, value, ImageEntry::Height);
}
void CImageBuffer::SetOffsetX(int value) {
    set(m_offsetX, value, ImageEntry::OffsetX);
}
void CImageBuffer::SetOffsetY(int value) {
    set(m_offsetY, value, ImageEntry::OffsetY);
}
void CImageBuffer::SetPixelFormat(int value) {
    set(m_pixelFormat, value, ImageEntry::PixelFormat);
}
void CImageBuffer::SetBytesPerPixel(int value) {
    set(m_bytesPerPixel, value, ImageEntry::BytesPerPixel);
}
void CImageBuffer::SetBayerMosaicParity(int value) {
    set(m_bayerMosaicParity, value, ImageEntry::BayerMosaicParity);
}

void CImageBuffer::SetChannelCount(int count) {
    if (m_channelCount != count) {
        m_channelCount = count;
        MarkDirty(ImageEntry::ChannelCount);
        // publish() resizes the per-channel properties when the count changes, so their values
        // have to be written again even if they are equal. Going from 1 to 3 channels, channels 1
        // and 2 may still hold the right values from an earlier image, and set() alone would not
        // mark them.
        MarkChannelDataDirty();
    }
}

void CImageBuffer::SetChannelDesc(const std::string& text, int channel) {
    // The range rule of setChannelValue, repeated because the texts are not kept in a PerChannel.
    if (channel >= 0 && channel < kMaxChannels) {
        set(m_channelDesc[channel], text, ImageEntry::ChannelDesc);
    }
}
void CImageBuffer::SetPixelPitch(int value, int channel) {
    setChannelValue(m_pixelPitch, value, channel, ImageEntry::PixelPitch);
}
void CImageBuffer::SetLinePitch(int value, int channel) {
    setChannelValue(m_linePitch, value, channel, ImageEntry::LinePitch);
}
void CImageBuffer::SetChannelBitDepth(int value, int channel) {
    setChannelValue(m_channelBitDepth, value, channel, ImageEntry::ChannelBitDepth);
}
void CImageBuffer::SetChannelOffset(int value, int channel) {
    setChannelValue(m_channelOffset, value, channel, ImageEntry::ChannelOffset);
}

bool CImageBuffer::IsDirty(ImageEntry position) const {
    return (m_dirtyMask & bitOf(position)) != 0;
}

void CImageBuffer::MarkDirty(ImageEntry position) {
    m_dirtyMask |= bitOf(position);
}

void CImageBuffer::MarkChannelDataDirty() {
    for (const ImageEntry position : kChannelEntries) {
        MarkDirty(position);
    }
}

// The description

void CImageBuffer::adoptPublishedBuffer() {
    // A dirty value still waits to be published, for instance after a failed write. Reading the
    // list over it would lose it.
    if (!IsDirty(ImageEntry::Data)) {
        m_data = reinterpret_cast<std::uintptr_t>(entry(ImageEntry::Data).propReadP());
    }
    if (!IsDirty(ImageEntry::Size)) {
        // The unsigned cast undoes low32: -1,294,967,296 becomes 3,000,000,000 again. Without it
        // the sign would spread into the 64-bit member, and an unchanged size would look
        // different.
        m_size = static_cast<std::uint32_t>(entry(ImageEntry::Size).propReadI());
    }
}

// Fills the kept values; the list sees nothing until UpdateProps. The layout is held as a bare
// pointer, so it has to outlive its attachment. If it throws part way, it stays attached and the
// values set so far stay marked.
void CImageBuffer::UpdateFromLayout(CImageLayout2D* layout) {
    m_layout = layout;
    // Clears no value; UpdateProps does that when it finds no layout.
    if (layout == nullptr) {
        return;
    }
    // Has to precede SetData and SetSize. Had an application changed Data in the list, a
    // comparison with the old member could find no difference and leave the application's address
    // published.
    adoptPublishedBuffer();
    // Without a buffer the address just read back stays in force, while the size still comes from
    // the layout.
    if (layout->GetBuffer() != nullptr) {
        SetData(reinterpret_cast<std::uintptr_t>(layout->GetBuffer()->GetBufferPointer()));
    }
    SetSize(layout->GetSize());
    SetFooter(reinterpret_cast<std::uintptr_t>(layout->GetFooterPointer()));
    SetFooterSize(layout->GetFooterSize());
    SetOffsetX(layout->GetAttributeOr(CImageLayout2D::baOffsetX, 0));
    SetOffsetY(layout->GetAttributeOr(CImageLayout2D::baOffsetY, 0));
    SetWidth(layout->GetWidth());
    SetHeight(layout->GetHeight());
    // Without the attribute the image counts as the whole: a 640 x 480 layout reports totals of
    // 640 and 480.
    SetWidthTotal(layout->GetAttributeOr(CImageLayout2D::baWidthTotal, layout->GetWidth()));
    SetHeightTotal(layout->GetAttributeOr(CImageLayout2D::baHeightTotal, layout->GetHeight()));
    const int channels = layout->GetChannelCount();
    SetChannelCount(channels);
    SetPixelFormat(layout->GetPixelFormat());
    SetBytesPerPixel(layout->GetBytesPerPixel());
    for (int c = 0; c < channels; ++c) {
        SetLinePitch(layout->GetLinePitch(c), c);
        SetChannelDesc(layout->GetChannelDesc(c), c);
        SetChannelOffset(layout->GetChannelOffset(c), c);
        SetChannelBitDepth(CImageLayout2D::GetChannelBitDepth(layout->GetPixelFormat(), c), c);
        SetPixelPitch(layout->GetPixelPitch(c), c);
    }
    SetBayerMosaicParity(layout->GetAttributeOr(CImageLayout2D::baBayerMosaicParity, bmpUndefined));
}

// The kept values and the list stay as they are until the next UpdateProps, which finds no layout
// and clears the description.
CImageLayout2D* CImageBuffer::DetachLayout() {
    return std::exchange(m_layout, nullptr);
}

void CImageBuffer::SetPropertyFlag(bool on) {
    // These are the entries the class reads back from the list. Another writable entry would need
    // the same, or set() would compare with a stale value.
    for (const ImageEntry position : {ImageEntry::MemoryMode, ImageEntry::Data, ImageEntry::Size}) {
        entry(position).compModifyFlags(on, CompFlag::Write);
    }
}

// Goes through the setters, so a description that is already empty causes no writes. The memory
// mode is read from the list because no member keeps it.
void CImageBuffer::clearDescription() {
    // An application's own buffer stays described.
    if (entry(ImageEntry::MemoryMode).propReadI<RequestMemoryMode>() != RequestMemoryMode::User) {
        SetData(0);
        SetSize(0);
    }
    SetFooter(0);
    SetFooterSize(0);
    SetOffsetX(0);
    SetOffsetY(0);
    SetWidth(0);
    SetHeight(0);
    SetWidthTotal(0);
    SetHeightTotal(0);
    // One channel is also the template's start value, so channel 0 is the one reset below.
    // Channels 1 to 3 keep old values, but publish() stops at the count, and a later rise of the
    // count marks them again.
    SetChannelCount(1);
    // 0 is the value of ibpfRaw in the layout's format table.
    SetPixelFormat(0);
    SetBytesPerPixel(0);
    SetLinePitch(0, 0);
    SetChannelDesc({}, 0);
    SetChannelOffset(0, 0);
    SetChannelBitDepth(0, 0);
    SetPixelPitch(0, 0);
    SetBayerMosaicParity(bmpUndefined);
}

// Each write depends on its dirty bit, so an unchanged image costs no list access. MemoryMode is
// left out, since its value lives in the list.
void CImageBuffer::publish() {
    const auto writeInt = [this](ImageEntry position, int value) {
        if (IsDirty(position)) {
            entry(position).propWriteI(value);
        }
    };
    const auto writePointer = [this](ImageEntry position, std::uint64_t value) {
        if (IsDirty(position)) {
            entry(position).propWriteP(asPointer(value));
        }
    };
    writeInt(ImageEntry::PixelFormat, m_pixelFormat);
    writePointer(ImageEntry::Data, m_data);
    writeInt(ImageEntry::Size, low32(m_size));
    writePointer(ImageEntry::Footer, m_footer);
    writeInt(ImageEntry::FooterSize, low32(static_cast<std::uint64_t>(m_footerSize)));
    writeInt(ImageEntry::OffsetX, m_offsetX);
    writeInt(ImageEntry::OffsetY, m_offsetY);
    writeInt(ImageEntry::Width, m_width);
    writeInt(ImageEntry::Height, m_height);
    writeInt(ImageEntry::WidthTotal, m_widthTotal);
    writeInt(ImageEntry::HeightTotal, m_heightTotal);
    writeInt(ImageEntry::BytesPerPixel, m_bytesPerPixel);
    // The count is published as it was set, but sizes and indices are held to 0 to 4, the extent
    // of the member arrays.
    const int channels = std::clamp(m_channelCount, 0, kMaxChannels);
    if (IsDirty(ImageEntry::ChannelCount)) {
        entry(ImageEntry::ChannelCount).propWriteI(m_channelCount);
        // Has to happen before the loop below writes by index: going from 1 to 3 channels, index 2
        // needs its place first.
        for (const ImageEntry position : {ImageEntry::PixelPitch, ImageEntry::LinePitch, ImageEntry::ChannelOffset,
                                          ImageEntry::ChannelBitDepth, ImageEntry::ChannelDesc}) {
            entry(position).setValCount(static_cast<std::size_t>(channels));
        }
    }
    // A dirty bit belongs to the property, not to a channel, so one changed channel rewrites the
    // values of all the published channels.
    for (int c = 0; c < channels; ++c) {
        const auto writeChannel = [this, c](ImageEntry position, int value) {
            if (IsDirty(position)) {
                entry(position).propWriteI(value, c);
            }
        };
        writeChannel(ImageEntry::PixelPitch, m_pixelPitch[c]);
        writeChannel(ImageEntry::LinePitch, m_linePitch[c]);
        writeChannel(ImageEntry::ChannelOffset, m_channelOffset[c]);
        writeChannel(ImageEntry::ChannelBitDepth, m_channelBitDepth[c]);
        if (IsDirty(ImageEntry::ChannelDesc)) {
            entry(ImageEntry::ChannelDesc).propWriteS(m_channelDesc[c], c);
        }
    }
    writeInt(ImageEntry::BayerMosaicParity, m_bayerMosaicParity);
    // Reached when no write threw. After an exception the bits survive, also those of values
    // already written, and the next publish repeats the whole set.
    ClearDirty();
}

void CImageBuffer::UpdateProps() {
    try {
        // Read first so that clearDescription compares its zeros with the list: with m_data at 0,
        // an address written by the application would otherwise look cleared already.
        adoptPublishedBuffer();
        if (m_layout == nullptr) {
            clearDescription();
        }
        publish();
    } catch (const Eox& error) {
        // The log is optional. Without one the failure passes silently, and what is still dirty is
        // tried again at the next call.
        if (m_log != nullptr) {
            m_log->writeError("%s: ERROR!!! Writing image buffer properties failed(%s/%d)\n",
                              "ox::CImageBuffer::UpdateProps", error.getErrorString().c_str(), error.getErrorCode());
        }
    } catch (const std::exception& error) {
        if (m_log != nullptr) {
            m_log->writeError("%s: ERROR!!! Writing image buffer properties failed(%s/%d)\n",
                              "ox::CImageBuffer::UpdateProps", error.what(), Result::InternalError);
        }
    }
}

}  // namespace ox
