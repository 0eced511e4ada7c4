/*
 * Checks how CImageBuffer publishes an image layout as a list of twenty properties.
 * UpdateFromLayout takes over the values of a layout and marks those that changed, and UpdateProps
 * writes them into the list, where the tests read them back by ImageEntry position. DetachLayout
 * ends the link to the layout, after which the next UpdateProps clears the entries, except for
 * data and size in user memory mode. The image keeps the last values to avoid needless writes, so
 * the tests also cover the cases in which the list no longer agrees with them.
 */
#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driverbase/image/ImageBuffer.h"
#include "driverbase/image/ImageLayout.h"
#include "foundation/LogMsgWriter.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/PropertyTesting.h"

namespace ox {
namespace {

using test::appWrite;

// Gives each test a fresh property tree with one image in it. The members are built in the order
// they are declared and each needs the ones above it: the lists live under root, and the image
// takes both lists and the log. They are destroyed in reverse, so the image goes first.
class ImageBufferTest : public ::testing::Test {
protected:
    // Lets messages of every level through, so that the error of a failed publication is not
    // filtered out.
    ImageBufferTest() { log.setLevelMask(~0u); }

    // Looks the entry up again on each call, so a test sees the list as it is now and not a
    // property fetched earlier.
    CCompAccess property(ImageEntry position) const { return image.GetList()[position]; }
    int readInt(ImageEntry position, int index = 0) const { return property(position).propReadI(index); }
    void* readPointer(ImageEntry position) const { return property(position).propReadP(); }
    // Number of values the property holds, one per channel for pitches, offsets, bit depths and
    // descriptions.
    int count(ImageEntry position) const { return property(position).valCount(); }

    // A layout with memory of its own, as a stage leaves it.
    static std::unique_ptr<CImageLayout2D> allocated(TImageBufferPixelFormat format, int width, int height) {
        auto layout = std::make_unique<CImageLayout2D>(format);
        layout->Allocate(format, width, height);
        layout->AttachBuffer(std::make_unique<CPoolBuffer>(0, false));
        return layout;
    }

    LogMsgWriter log{nullptr, nullptr};
    test::ScratchList root;
    CCompAccess templateList = CImageBuffer::CreatePropertyList(root);
    CCompAccess requests = root.listRegister("Entry 0");
    // The 2 is the position the image takes in the request list, as the template test confirms
    // with child(2).
    CImageBuffer image{templateList, requests, "Image", &log, 2};
};

TEST_F(ImageBufferTest, TemplateHoldsTheTwentyPropertiesAtTheirPositions) {
    // The order is the contract: ImageEntry values are used as positions in this list, so a name
    // inserted in the middle would shift the entries behind it.
    const std::vector<std::string> names = {"MemoryMode",
                                            "Data",
                                            "Size",
                                            "Footer",
                                            "FooterSize",
                                            "WidthTotal",
                                            "HeightTotal",
                                            "Width",
                                            "Height",
                                            "OffsetX",
                                            "OffsetY",
                                            "PixelFormat",
                                            "BytesPerPixel",
                                            "BayerMosaicParity",
                                            "ChannelCount",
                                            "ChannelDesc",
                                            "PixelPitch",
                                            "LinePitch",
                                            "ChannelBitDepth",
                                            "ChannelOffset"};
    EXPECT_EQ(templateList.name(), "ImageBuffer");
    EXPECT_EQ(templateList.compGetParam12(), 20);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(templateList.child(i).name(), names[i]) << i;
    }
    EXPECT_EQ(requests.child(2).name(), "Image");
    EXPECT_EQ(property(ImageEntry::PixelFormat).propTranslationDictSize(), 26);
    EXPECT_EQ(property(ImageEntry::ChannelDesc).type(), CompType::StringProperty);
    EXPECT_EQ(property(ImageEntry::Data).type(), CompType::PointerProperty);
    // -1 stands for no mosaic, since 0 and above are taken by real parities.
    EXPECT_EQ(readInt(ImageEntry::BayerMosaicParity), -1);
    EXPECT_EQ(readInt(ImageEntry::ChannelCount), 1);
    EXPECT_EQ(property(ImageEntry::Data).level(), Level::Advanced);
    EXPECT_EQ(property(ImageEntry::MemoryMode).level(), Level::Expert);
    EXPECT_FALSE(property(ImageEntry::Data).isWritable());
}

TEST_F(ImageBufferTest, FirstPublicationWithoutLayoutDescribesNothing) {
    // Without a layout the defaults remain: one channel with an empty description, no size and no
    // data.
    image.UpdateProps();
    EXPECT_EQ(readInt(ImageEntry::ChannelCount), 1);
    for (const ImageEntry perChannel : {ImageEntry::PixelPitch, ImageEntry::LinePitch, ImageEntry::ChannelOffset,
                                        ImageEntry::ChannelBitDepth, ImageEntry::ChannelDesc}) {
        EXPECT_EQ(count(perChannel), 1);
    }
    EXPECT_EQ(property(ImageEntry::ChannelDesc).propReadS(), "");
    EXPECT_EQ(readInt(ImageEntry::BayerMosaicParity), -1);
    EXPECT_EQ(readInt(ImageEntry::Width), 0);
    EXPECT_EQ(readPointer(ImageEntry::Data), nullptr);
}

TEST_F(ImageBufferTest, LayoutIsPublished) {
    const auto layout = allocated(ibpfMono8, 640, 480);
    image.UpdateFromLayout(layout.get());
    // Taking over the layout does not change the list yet. The values read below appear with this
    // call.
    image.UpdateProps();
    EXPECT_EQ(readPointer(ImageEntry::Data), layout->GetDataPtr());
    EXPECT_EQ(readInt(ImageEntry::Size), 640 * 480);
    EXPECT_EQ(readInt(ImageEntry::Width), 640);
    EXPECT_EQ(readInt(ImageEntry::Height), 480);
    // The layout has no attribute for the total width, so the plain width is used instead. The
    // same goes for the height.
    EXPECT_EQ(readInt(ImageEntry::WidthTotal), 640);
    EXPECT_EQ(readInt(ImageEntry::HeightTotal), 480);
    EXPECT_EQ(readInt(ImageEntry::OffsetX), 0);
    EXPECT_EQ(readInt(ImageEntry::ChannelCount), 1);
    EXPECT_EQ(readInt(ImageEntry::BytesPerPixel), 1);
    EXPECT_EQ(property(ImageEntry::PixelFormat).propReadFormatted(), "Mono8");
    EXPECT_EQ(property(ImageEntry::ChannelDesc).propReadS(), "Mono8");
    EXPECT_EQ(readInt(ImageEntry::LinePitch), 640);
    EXPECT_EQ(readInt(ImageEntry::ChannelBitDepth), 8);
    EXPECT_EQ(readInt(ImageEntry::BayerMosaicParity), -1);

    // The same image again: nothing left to write.
    image.UpdateFromLayout(layout.get());
    for (int position = 0; position < 20; ++position) {
        EXPECT_FALSE(image.IsDirty(static_cast<ImageEntry>(position))) << position;
    }
}

TEST_F(ImageBufferTest, AttributesAndChannelsFollowTheLayout) {
    auto rgb = allocated(ibpfRGB888Packed, 8, 4);
    rgb->SetAttribute(CImageLayout2D::baOffsetX, 16);
    // This attribute replaces the fallback to the width, 8. The total height has none and remains
    // 4.
    rgb->SetAttribute(CImageLayout2D::baWidthTotal, 64);
    rgb->SetAttribute(CImageLayout2D::baBayerMosaicParity, bmpGreenRed);
    image.UpdateFromLayout(rgb.get());
    image.UpdateProps();
    EXPECT_EQ(readInt(ImageEntry::OffsetX), 16);
    EXPECT_EQ(readInt(ImageEntry::WidthTotal), 64);
    EXPECT_EQ(readInt(ImageEntry::HeightTotal), 4);
    EXPECT_EQ(property(ImageEntry::BayerMosaicParity).propReadFormatted(), "Green-red");
    // Three channels give three values, and index 2 is the last, "B".
    EXPECT_EQ(count(ImageEntry::LinePitch), 3);
    EXPECT_EQ(property(ImageEntry::ChannelDesc).propReadS(2), "B");
    EXPECT_EQ(readInt(ImageEntry::PixelPitch, 1), 3);

    const auto mono = allocated(ibpfMono8, 8, 4);
    // The lists must shrink from three values to one, and the parity must return to -1, since the
    // new layout carries no such attribute. Otherwise traces of the RGB image would remain.
    image.UpdateFromLayout(mono.get());
    image.UpdateProps();
    EXPECT_EQ(count(ImageEntry::LinePitch), 1);
    EXPECT_EQ(count(ImageEntry::ChannelDesc), 1);
    EXPECT_EQ(readInt(ImageEntry::BayerMosaicParity), -1);
}

TEST_F(ImageBufferTest, DetachedRequestIsClearedButAUserBufferStaysDescribed) {
    const auto layout = allocated(ibpfMono16, 4, 4);
    image.UpdateFromLayout(layout.get());
    image.UpdateProps();
    // Hands back the pointer given to UpdateFromLayout. The layout itself lives on in this test,
    // which is why its data pointer can still be compared below.
    EXPECT_EQ(image.DetachLayout(), layout.get());
    property(ImageEntry::MemoryMode).propWriteI(RequestMemoryMode::User);
    image.UpdateProps();
    // In user mode the memory belongs to the application, so its address and size, 4 * 4 * 2 = 32
    // bytes, stay, while the geometry of the image is cleared.
    EXPECT_EQ(readPointer(ImageEntry::Data), layout->GetDataPtr());
    EXPECT_EQ(readInt(ImageEntry::Size), 32);
    EXPECT_EQ(readInt(ImageEntry::Width), 0);

    property(ImageEntry::MemoryMode).propWriteI(RequestMemoryMode::Auto);
    image.UpdateProps();
    // In automatic mode nothing of the old image may remain, so data and size go as well.
    EXPECT_EQ(readPointer(ImageEntry::Data), nullptr);
    EXPECT_EQ(readInt(ImageEntry::Size), 0);
}

TEST_F(ImageBufferTest, ApplicationWritesOnlyWhileConfiguring) {
    std::vector<std::uint8_t> memory(100);
    // A result of 0 means the write was accepted. Outside the configuring phase the entries are
    // read-only for the application.
    EXPECT_NE(appWrite(property(ImageEntry::Size), 100), 0);
    image.SetPropertyFlag(true);
    EXPECT_EQ(appWrite(property(ImageEntry::Data), static_cast<void*>(memory.data())), 0);
    EXPECT_EQ(appWrite(property(ImageEntry::Size), 100), 0);
    EXPECT_EQ(appWrite(property(ImageEntry::MemoryMode), "User"), 0);
    // Ending the phase locks the entries again. The values written in between are kept.
    image.SetPropertyFlag(false);
    EXPECT_NE(appWrite(property(ImageEntry::Size), 50), 0);
}

// An application's buffer is written into the list, behind the kept values' back.
TEST_F(ImageBufferTest, WhatTheApplicationWroteIsReplacedByTheNextImage) {
    // The layout has 10 * 10 = 100 bytes and the application's memory 64, so the size tells whose
    // values are in the list.
    const auto layout = allocated(ibpfMono8, 10, 10);
    image.UpdateFromLayout(layout.get());
    image.UpdateProps();
    image.DetachLayout();

    std::vector<std::uint8_t> memory(64);
    image.SetPropertyFlag(true);
    ASSERT_EQ(appWrite(property(ImageEntry::Data), static_cast<void*>(memory.data())), 0);
    ASSERT_EQ(appWrite(property(ImageEntry::Size), 64), 0);
    image.SetPropertyFlag(false);

    // The same memory as last time: the values kept from then must not hide what the application wrote.
    image.UpdateFromLayout(layout.get());
    image.UpdateProps();
    EXPECT_EQ(readPointer(ImageEntry::Data), layout->GetDataPtr());
    EXPECT_EQ(readInt(ImageEntry::Size), 100);

    image.DetachLayout();
    image.SetPropertyFlag(true);
    ASSERT_EQ(appWrite(property(ImageEntry::Data), static_cast<void*>(memory.data())), 0);
    image.SetPropertyFlag(false);
    image.UpdateProps();  // Auto: cleared, although 0 is what was kept
    EXPECT_EQ(readPointer(ImageEntry::Data), nullptr);
}

TEST_F(ImageBufferTest, FailedPublicationIsLoggedAndRetried) {
    const test::DebugCapture debug;
    const auto layout = allocated(ibpfMono8, 12, 2);
    // Takes an entry out of the live list, so that writing the width has to fail.
    image.GetList().compGetParam3().compDeleteEntry(ImageEntry::Width);
    image.UpdateFromLayout(layout.get());
    image.UpdateProps();
    EXPECT_TRUE(debug.contains("ox::CImageBuffer::UpdateProps: ERROR!!! Writing image buffer properties failed("));
    // The value did not reach the list, so it stays marked and is due again at the next
    // publication.
    EXPECT_TRUE(image.IsDirty(ImageEntry::Width));
    EXPECT_EQ(readInt(ImageEntry::OffsetX), 0);
}

}  // namespace
}  // namespace ox
