/*
 * Checks two helpers for raw pixel memory: copies that pull every second sample out of interleaved
 * data, and readers and writers for pixels packed into 12 or 10 bits. A copy takes a source and a
 * destination, each as pointer, step in bytes, width and height, and reports a status. The packed
 * functions address a pixel by its running index from the start of the data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "driverbase/image/ImageLayout.h"
#include "driverbase/image/PackedPixels.h"
#include "imageproc/filters/StridedCopy.h"

namespace ox {
namespace {

using testing::ElementsAre;

TEST(StridedCopy, TakesEverySecondSample) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6};
    std::vector<std::uint8_t> plane(3);
    // Three samples need five of the source's: the copy must not read the sixth.
    ASSERT_EQ(Copy_8u_C2C1R({bytes.data(), 5, 3, 1}, {plane.data(), 3, 3, 1}), prim::Status::Ok);
    EXPECT_THAT(plane, ElementsAre(1, 3, 5));

    const std::vector<std::uint16_t> words = {100, 200, 300, 400, 500, 600, 700, 800};
    std::vector<std::uint16_t> column(4);
    // The source step of 8 bytes is four words, so the second row starts at 500. The width of 2
    // counts the samples written in a row, not those passed over.
    ASSERT_EQ(Copy_16u_C2C1R({words.data(), 8, 2, 2}, {column.data(), 4, 2, 2}), prim::Status::Ok);
    EXPECT_THAT(column, ElementsAre(100, 300, 500, 700));
}

TEST(StridedCopy, RefusesInTheOrderPointerSizeStep) {
    std::array<std::uint8_t, 8> memory{};
    const std::uint8_t* source = memory.data();
    std::uint8_t* destination = memory.data() + 4;
    // Each call also breaks the rules that are checked later: this one has a null pointer, a zero
    // width and a zero step. The status therefore shows which check comes first.
    EXPECT_EQ(Copy_8u_C2C1R({nullptr, 0, 0, 5}, {destination, 0, 0, 5}), prim::Status::NullPointer);
    EXPECT_EQ(Copy_8u_C2C1R({source, 4, 0, 5}, {destination, 0, 0, 5}), prim::Status::BadSize);
    EXPECT_EQ(Copy_8u_C2C1R({source, 4, 1, 1}, {destination, 0, 1, 1}), prim::Status::BadStep);
    // A refused copy must not have written anything.
    EXPECT_THAT(memory, ElementsAre(0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(PackedPixels, TwelveBitWritersKeepTheOtherPixelsNibble) {
    struct Case {
        void (*write)(std::uint8_t*, std::ptrdiff_t, std::uint16_t);
        std::array<std::uint8_t, 3> bytes;
    };
    // The middle byte is shared, with the low nibble C of the first pixel in its upper half. V1
    // puts the high nibble of 0x123 into the lower half and 23 behind it; V2 puts the low nibble
    // there and 12 behind it.
    for (const Case& c :
         {Case{WritePixelMono12Packed_V1, {0xAB, 0xC1, 0x23}}, Case{WritePixelMono12Packed_V2, {0xAB, 0xC3, 0x12}}}) {
        std::array<std::uint8_t, 3> forwards{};
        c.write(forwards.data(), 0, 0xABC);
        c.write(forwards.data(), 1, 0x123);
        EXPECT_EQ(forwards, c.bytes);

        // The reverse order shows that writing the first pixel also merges into the shared byte
        // instead of replacing it.
        std::array<std::uint8_t, 3> backwards{};
        c.write(backwards.data(), 1, 0x123);
        c.write(backwards.data(), 0, 0xFABC);  // bits above 11 are dropped
        EXPECT_EQ(backwards, c.bytes);
    }
}

TEST(PackedPixels, TwelveBitReadersReadWhatTheWritersWrote) {
    // Three pixels take five bytes: the last one is read from the last two bytes only.
    const std::vector<std::uint16_t> pixels = {0xABC, 0x123, 0x456};
    std::vector<std::uint8_t> v1(5);
    std::vector<std::uint8_t> v2(5);
    for (std::size_t n = 0; n < pixels.size(); ++n) {
        WritePixelMono12Packed_V1(v1.data(), n, pixels[n]);
        WritePixelMono12Packed_V2(v2.data(), n, pixels[n]);
    }
    for (std::size_t n = 0; n < pixels.size(); ++n) {
        EXPECT_EQ(GetMono12PackedPixel_HighFirst(v1.data(), n), pixels[n]);
        EXPECT_EQ(GetMono12PackedPixel_LowShared(v2.data(), n), pixels[n]);
    }
}

TEST(PackedPixels, TenBitTripleIgnoresTheTopBits) {
    // The fields lie at bits 0, 10 and 20, and the two bits above them are set on purpose. Without
    // a mask the third field would read as 4095 instead of 1023.
    const std::uint32_t word = 0xC0000000u | 1023u << 20 | 512u << 10 | 7u;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t third = 0;
    Unpack10BitTriple(word, &first, &second, &third);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 512);
    EXPECT_EQ(third, 1023);
    EXPECT_EQ(Get10BitComponent(word, 2), 1023U);
}

TEST(PackedPixels, FormatNameForMessages) {
    EXPECT_STREQ(GetPixelFormatName(CImageLayout2D(ibpfYUV422_UYVYPacked)), "ibpfYUV422_UYVYPacked");
}

}  // namespace
}  // namespace ox
