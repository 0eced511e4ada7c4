/*
 * Checks how CImageLayout2D turns pixel format, width and height into sizes, pitches and channel
 * offsets, and how it handles the buffer it owns. Allocate does the computing and works without a
 * buffer; with one attached it also makes sure that image and footer fit. SetPixelFormat,
 * SetHeight and SetLinePitch change the description alone and leave the size as it was. The buffer
 * comes in through AttachBuffer and leaves through DetachBuffer, or is destroyed by UnlockBuffer
 * if it is an auto-delete one.
 */
#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "driverbase/image/ImageLayout.h"

namespace ox {
namespace {

using ::testing::HasSubstr;
using L = CImageLayout2D;

// One row of expected results for an image of the given format and size. Channel numbers past the
// end are part of it, since the layout answers those as well.
struct Geometry {
    TImageBufferPixelFormat format;
    int width, height;
    std::uint64_t size;
    // Values left out in a row become 0 and are not compared, because the test stops at the
    // channel count of the format.
    int pitches[3];       // default line pitch of channels 0-2 (for one channel only the first)
    // For a planar format, -1 marks a channel without a plane. The other formats answer 0 for any
    // of these numbers.
    int offsets[5];       // channel offsets 0-4
    int pixelPitches[3];  // of channels 0-2
};

// Sizes and offsets worked out by hand from w·h and the bytes of each format.
constexpr Geometry kGeometries[] = {
    {ibpfMono8, 5, 3, 15, {5}, {0, 0, 0, 0, 0}, {1, 1, 1}},
    {ibpfMono16, 5, 3, 30, {10}, {0, 0, 0, 0, 0}, {2, 2, 2}},
    {ibpfMono12Packed_V1, 3, 1, 5, {4}, {0, 0, 0, 0, 0}, {2, 2, 2}},
    {ibpfMono12Packed_V2, 4, 2, 12, {6}, {0, 0, 0, 0, 0}, {2, 2, 2}},
    {ibpfRGBx888Planar, 4, 2, 32, {4, 4, 4}, {0, 8, 16, 24, -1}, {1, 1, 1}},
    {ibpfYUV444Planar, 4, 2, 24, {4, 4, 4}, {0, 8, 16, -1, -1}, {1, 1, 1}},
    {ibpfYUV422Planar, 7, 2, 28, {7, 3, 3}, {0, 14, 21, -1, -1}, {1, 1, 1}},
    {ibpfYUV422Packed, 4, 2, 16, {8, 8, 8}, {0, 0, 0, 0, 0}, {2, 4, 4}},
    {ibpfYUV422_UYVYPacked, 4, 2, 16, {8, 8, 8}, {0, 0, 0, 0, 0}, {4, 2, 4}},
    {ibpfYUV422_10Packed, 4, 2, 32, {16, 16, 16}, {0, 0, 0, 0, 0}, {4, 8, 8}},
    {ibpfYUV422_UYVY_10Packed, 4, 2, 32, {16, 16, 16}, {0, 0, 0, 0, 0}, {8, 4, 8}},
    {ibpfRGBx888Packed, 4, 2, 32, {16, 16, 16}, {0, 0, 0, 0, 0}, {4, 4, 4}},
    {ibpfRGB888Packed, 4, 2, 24, {12, 12, 12}, {0, 0, 0, 0, 0}, {3, 3, 3}},
    {ibpfRGB161616Packed, 4, 2, 48, {24, 24, 24}, {0, 0, 0, 0, 0}, {6, 6, 6}},
    {ibpfBGR101010Packed_V2, 4, 2, 32, {16, 16, 16}, {0, 0, 0, 0, 0}, {4, 4, 4}},
    {ibpfYUV444_UYV_10Packed, 4, 2, 48, {24, 24, 24}, {0, 0, 0, 0, 0}, {6, 6, 6}},
    {ibpfMono32, 4, 2, 32, {16}, {0, 0, 0, 0, 0}, {4, 4, 4}},
};

TEST(ImageLayout, AllocateGivesSizePitchesOffsetsOfTheFormat) {
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(L::GetPixelFormatAsString(g.format));
        // Starts from another format than the row, so that the values checked must come from
        // Allocate and not from the constructor.
        L layout(ibpfMono8);
        EXPECT_FALSE(layout.Allocate(g.format, g.width, g.height));  // no buffer: nothing reallocated
        EXPECT_EQ(layout.GetSize(), g.size);
        EXPECT_EQ(layout.GetPixelFormat(), g.format);
        EXPECT_EQ(layout.GetWidth(), g.width);
        EXPECT_EQ(layout.GetHeight(), g.height);
        const int channels = L::GetChannelCount(g.format);
        for (int c = 0; c < channels; ++c) {
            EXPECT_EQ(layout.GetLinePitch(c), g.pitches[c]) << c;
            EXPECT_EQ(layout.GetDefaultLinePitch(c), g.pitches[c]) << c;
        }
        // The first number past the end and a negative one are answered with -1 and not with an
        // exception.
        EXPECT_EQ(layout.GetLinePitch(channels), -1);
        EXPECT_EQ(layout.GetLinePitch(-1), -1);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(layout.GetChannelOffset(c), g.offsets[c]) << c;
        }
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(layout.GetPixelPitch(c), g.pixelPitches[c]) << c;
        }
    }
}

TEST(ImageLayout, PlanarBytesPerPixelDifferFromTheSizeTheyAllocate) {
    L layout(ibpfRGBx888Planar);
    layout.Allocate(ibpfRGBx888Planar, 4, 2);
    // Three channels of one byte make 3, but the memory has a fourth plane: 4 * 2 * 4 = 32 bytes.
    // Multiplying width, height and bytes per pixel would give 24 and be too small.
    EXPECT_EQ(layout.GetBytesPerPixel(), 3);
    EXPECT_EQ(layout.GetSize(), 32u);
    EXPECT_EQ(L(ibpfYUV422Planar).GetDefaultLinePitch(3), -1);
}

TEST(ImageLayout, NewLayoutHasZeroPitchesAndNoBuffer) {
    const L layout(ibpfRGB888Packed);
    // Before Allocate there is no width, so the pitch of an existing channel is 0, while a channel
    // that does not exist gives -1.
    EXPECT_EQ(layout.GetLinePitch(0), 0);
    EXPECT_EQ(layout.GetLinePitch(2), 0);
    EXPECT_EQ(layout.GetLinePitch(3), -1);
    EXPECT_EQ(layout.GetSize(), 0u);
    EXPECT_EQ(layout.GetBuffer(), nullptr);
    EXPECT_EQ(layout.GetDataPtr(), nullptr);
    EXPECT_EQ(layout.GetFooterPointer(), nullptr);
}

TEST(ImageLayout, LinePitchesCanBeOverriddenUntilTheNextAllocate) {
    L layout(ibpfMono8);
    layout.Allocate(ibpfRGB888Packed, 10, 2);
    // The pitch comes first and the channel second. The override applies to this channel alone,
    // and a bad channel number is ignored.
    layout.SetLinePitch(64, 1);
    layout.SetLinePitch(99, 3);   // no such channel
    layout.SetLinePitch(99, -1);  // nor this
    EXPECT_EQ(layout.GetLinePitch(0), 30);
    EXPECT_EQ(layout.GetLinePitch(1), 64);
    layout.Allocate(ibpfRGB888Packed, 10, 2);
    // Allocate works the pitches out again, 10 * 3 = 30, so an override has to be repeated after
    // it.
    EXPECT_EQ(layout.GetLinePitch(1), 30);
    layout.Allocate(ibpfMono16, 10, 2);  // one channel now
    EXPECT_EQ(layout.GetLinePitch(0), 20);
    EXPECT_EQ(layout.GetLinePitch(1), -1);
}

TEST(ImageLayout, ChannelDescriptionsOutsideTheFormat) {
    L mono(ibpfMono16);
    // With a single channel the number is not looked at. With several, a number past the end
    // throws, as shown next.
    EXPECT_EQ(mono.GetChannelDesc(5), "Mono16");
    L rgb(ibpfRGB888Packed);
    try {
        rgb.GetChannelDesc(3);
        FAIL();
    } catch (const EImageLayout& error) {
        EXPECT_EQ(error.getErrorString(),
                  "Invalid channel(3) encountered in 'ox::CImageLayout2D::GetChannelDesc' for "
                  "format 'ibpfRGB888Packed'");
    }
}

TEST(ImageLayout, AllocateWithoutGeometryKeepsPitchesAndSize) {
    L layout(ibpfMono8);
    layout.Allocate(ibpfMono8, 8, 2);
    try {
        layout.Allocate(ibpfRaw, 4, 4);
        FAIL();
    } catch (const EImageLayout& error) {
        EXPECT_THAT(error.getErrorString(), HasSubstr("'ox::CImageLayout2D::GetChannelCount': 0"));
    }
    // The width is stored before the channel count fails, so the layout then holds the new width
    // beside the old pitch and size. After this exception it needs a successful Allocate before it
    // is used again.
    EXPECT_EQ(layout.GetWidth(), 4);
    EXPECT_EQ(layout.GetLinePitch(0), 8);
    EXPECT_EQ(layout.GetSize(), 16u);
}

TEST(ImageLayout, ImageTooLargeForThirtyTwoBitsIsRefusedAndChangesNothing) {
    L layout(ibpfMono8);
    layout.Allocate(ibpfMono8, 8, 2);
    for (const auto& [format, width, height] :
         {std::tuple{ibpfMono8, 65536, 65536}, {ibpfRGB161616Packed, 20000, 20000}, {ibpfMono8, -1, 1}}) {
        EXPECT_THROW(layout.Allocate(format, width, height), EImageLayout) << width << "x" << height;
    }
    // The limit is checked before anything is stored, so the old layout stays whole and usable.
    EXPECT_EQ(layout.GetPixelFormat(), ibpfMono8);
    EXPECT_EQ(layout.GetWidth(), 8);
    EXPECT_EQ(layout.GetSize(), 16u);
    // 2592 * 1944 * 6 = 30,233,088 bytes, far below the limit.
    EXPECT_NO_THROW(layout.Allocate(ibpfRGB161616Packed, 2592, 1944));  // the largest sensors and more
}

TEST(ImageLayout, RelabellingKeepsBufferSizeAndGeometry) {
    L layout(ibpfMono8);
    layout.AttachBuffer(std::make_unique<CPoolBuffer>(0, false));
    layout.Allocate(ibpfYUV422Packed, 6, 2);
    std::uint8_t* const data = layout.GetDataPtr();
    // Gives the same bytes another meaning. The pitch of 12 and the size of 24 fit both formats,
    // since each takes 2 bytes per pixel, and the extra channels disappear.
    layout.SetPixelFormat(ibpfMono16);
    EXPECT_EQ(layout.GetPixelFormat(), ibpfMono16);
    EXPECT_EQ(layout.GetLinePitch(0), 12);
    EXPECT_EQ(layout.GetLinePitch(1), -1);
    EXPECT_EQ(layout.GetSize(), 24u);
    EXPECT_EQ(layout.GetDataPtr(), data);
    // A format without geometry is refused, and the one set before stays.
    EXPECT_THROW(layout.SetPixelFormat(ibpfAuto), EImageLayout);
    EXPECT_EQ(layout.GetPixelFormat(), ibpfMono16);
    layout.SetHeight(1);
    EXPECT_EQ(layout.GetHeight(), 1);
    EXPECT_EQ(layout.GetSize(), 24u);
}

TEST(ImageLayout, AttributesAreOneValuePerKey) {
    L layout(ibpfMono8);
    int value = 77;
    EXPECT_FALSE(layout.GetAttribute(L::baOffsetX, value));
    // A missing attribute leaves the caller's variable untouched, so it can be filled with a
    // default beforehand.
    EXPECT_EQ(value, 77);
    EXPECT_FALSE(layout.RemoveAttribute(L::baOffsetX));
    layout.SetAttribute(L::baOffsetX, 4);
    layout.SetAttribute(L::baOffsetX, 8);
    EXPECT_TRUE(layout.GetAttribute(L::baOffsetX, value));
    EXPECT_EQ(value, 8);
    EXPECT_EQ(layout.GetAttributeOr(L::baOffsetY, -3), -3);

    L copy(ibpfMono8);
    copy.SetAttribute(L::baHeightTotal, 1);
    // Replaces the whole set and does not merge: the total height set just before is gone.
    copy.CopyAttributes(layout);
    EXPECT_FALSE(copy.HasAttribute(L::baHeightTotal));
    EXPECT_EQ(copy.GetAttributeOr(L::baOffsetX, 0), 8);
    EXPECT_TRUE(layout.RemoveAttribute(L::baOffsetX));
    EXPECT_FALSE(layout.HasAttribute(L::baOffsetX));

    const auto unknown = static_cast<L::TBufferAttribute>(40);
    layout.SetAttribute(unknown, 1);
    // A key outside the known ones is dropped without an error.
    EXPECT_FALSE(layout.HasAttribute(unknown));
}

TEST(ImageLayout, BufferHoldsImageAndFooter) {
    L layout(ibpfMono8);
    layout.SetFooterSize(64);
    layout.Allocate(ibpfMono8, 100, 10);
    std::vector<std::uint8_t> memory(1064);
    auto owned = std::make_unique<CUserSuppliedBuffer>(memory.data(), memory.size());
    // Ownership moves to the layout below, so this plain pointer is valid as long as the layout
    // keeps the buffer.
    CBuffer* buffer = owned.get();
    EXPECT_TRUE(layout.AttachBuffer(std::move(owned)));
    EXPECT_EQ(buffer->GetCapacity(), 1064u);
    EXPECT_FALSE(layout.SetSize(1000));
    // The 64 footer bytes count too: 1001 + 64 = 1065, one more than the 1064 supplied.
    EXPECT_THROW(layout.SetSize(1001), EMaxBufferSizeExceeded);
}

TEST(ImageLayout, FooterFollowsTheImage) {
    L layout(ibpfMono8);
    layout.SetFooterSize(64);
    layout.AttachBuffer(std::make_unique<CPoolBuffer>(64, false));
    EXPECT_TRUE(layout.Allocate(ibpfMono8, 100, 10));
    ASSERT_NE(layout.GetDataPtr(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(layout.GetDataPtr()) % 64, 0u);
    // The footer starts right behind the 1000 image bytes and is not aligned itself.
    EXPECT_EQ(layout.GetFooterPointer(), layout.GetDataPtr() + 1000);
    // Image and footer make 1064 bytes, and 63 more are the reserve for the alignment of 64.
    EXPECT_GE(layout.GetBuffer()->GetCapacity(), 1064u + 63u);
    EXPECT_FALSE(layout.Allocate(ibpfMono8, 10, 10));  // smaller: the block stays
}

TEST(ImageLayout, UnlockingEndsAnAutoDeleteBufferOnly) {
    // The count is shared by the whole process, so it is compared with its value at the start and
    // not with 0.
    const int before = CBuffer::GetBufferCount();
    L layout(ibpfMono8);
    layout.AttachBuffer(std::make_unique<CPoolBuffer>(0, true));
    layout.GetBuffer()->Lock();
    // This was the lock that kept the auto-delete buffer alive, so the layout destroys it and
    // holds none afterwards.
    layout.UnlockBuffer();
    EXPECT_EQ(layout.GetBuffer(), nullptr);
    EXPECT_EQ(CBuffer::GetBufferCount(), before);

    layout.AttachBuffer(std::make_unique<CPoolBuffer>(0, false));
    layout.GetBuffer()->Lock();
    layout.UnlockBuffer();
    ASSERT_NE(layout.GetBuffer(), nullptr);
    EXPECT_FALSE(layout.GetBuffer()->IsLocked());
    layout.UnlockBuffer();  // not locked: nothing happens
    EXPECT_NE(layout.GetBuffer(), nullptr);
    EXPECT_NE(layout.DetachBuffer(), nullptr);
    EXPECT_EQ(layout.GetBuffer(), nullptr);
}

}  // namespace
}  // namespace ox
