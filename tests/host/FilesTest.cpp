/*
 * Checks the host's file input and output: readPgm must turn a binary PGM into sample values or
 * throw HostError, and FrameWriter must turn a frame in memory into a PNG or a raw file. The tests
 * keep their files below the test home. What the writer makes is read back with plain libpng or a
 * stream and compared with bytes worked out by hand.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/FrameWriter.h"
#include "host/HostError.h"
#include "host/Pgm.h"
#include "tests/support/TestHome.h"

namespace oxsphere {
namespace {

// The stream is a temporary, so it is flushed and closed at the end of its statement and the file
// is complete when the path is returned.
std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = ox::test::testHome() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct PngImage {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    std::vector<std::vector<png_byte>> rows;
};

// Asks libpng for no conversion, so the rows hold the samples as the file stores them: a 16-bit
// sample is two bytes, the high one first.
PngImage readPng(const std::filesystem::path& path) {
    PngImage image;
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.depth = png_get_bit_depth(png, info);
    image.colourType = png_get_color_type(png, info);
    for (png_uint_32 y = 0; y < image.height; ++y) {
        image.rows.emplace_back(png_get_rowbytes(png, info));
        png_read_row(png, image.rows.back().data(), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

TEST(Pgm, ReadsEightAndTenBitSamples) {
    const auto eight = readPgm(writeFile("eight.pgm", std::string("P5\n# a comment\n3 1\n255\n") + "\x01\x80\xFF"));
    EXPECT_EQ(eight.width, 3);
    EXPECT_EQ(eight.height, 1);
    EXPECT_EQ(eight.bits, 8);
    EXPECT_EQ(eight.samples, (std::vector<std::uint16_t>{1, 128, 255}));

    // A maximum of 1023 gives ten bits, and a maximum above 255 means two bytes for a sample: 03
    // FF is 1023 and 01 02 is 258.
    const auto ten = readPgm(writeFile("ten.pgm", std::string("P5 2 1 1023\n") + std::string("\x03\xFF\x01\x02", 4)));
    EXPECT_EQ(ten.bits, 10);
    EXPECT_EQ(ten.samples, (std::vector<std::uint16_t>{1023, 258})) << "two-byte samples are big-endian";
}

TEST(Pgm, RefusesWhatIsNoSceneInOneLine) {
    // In order: text samples instead of binary ones, three bytes where 2 x 2 needs four, a maximum
    // that is not accepted, the sample 0x0400 = 1024 above its maximum of 1023, and a width of
    // zero. The explicit length of 2 keeps the zero byte, at which a plain literal would end.
    const std::pair<const char*, std::string> bad[] = {
        {"text.pgm", "P2 1 1 255\n7"},
        {"short.pgm", std::string("P5 2 2 255\n") + "\x01\x02\x03"},
        {"sixteen.pgm", std::string("P5 1 1 65535\n") + "\x01\x02"},
        {"large.pgm", std::string("P5 1 1 1023\n") + std::string("\x04\x00", 2)},
        {"empty.pgm", std::string("P5 0 1 255\n")},
    };
    for (const auto& [name, content] : bad) {
        EXPECT_THROW(readPgm(writeFile(name, content)), HostError) << name;
    }
    EXPECT_THROW(readPgm(ox::test::testHome() / "missing.pgm"), HostError);
}

TEST(FrameWriter, WritesGreyFramesAsPngAndScalesDeepSamples) {
    const FrameWriter writer(ox::test::testHome() / "frames", false);
    // Two lines of two pixels, with a padding byte after each line.
    const std::uint8_t mono8[] = {10, 20, 0, 30, 40, 0};
    const auto path8 = writer.write(0, {.format = "Mono8", .width = 2, .height = 2, .linePitch = 3, .bytes = mono8});
    EXPECT_EQ(path8.filename(), "frame-0000.png");
    const PngImage grey = readPng(path8);
    EXPECT_EQ(grey.depth, 8);
    EXPECT_EQ(grey.rows, (std::vector<std::vector<png_byte>>{{10, 20}, {30, 40}}));

    // 1023 and 1 in ten bits, little-endian in memory.
    const std::uint8_t mono10[] = {0xFF, 0x03, 0x01, 0x00};
    const PngImage deep =
        readPng(writer.write(1, {.format = "Mono10", .width = 2, .height = 1, .linePitch = 4, .bytes = mono10}));
    EXPECT_EQ(deep.depth, 16);
    EXPECT_EQ(deep.rows.front(), (std::vector<png_byte>{0xFF, 0xC0, 0x00, 0x40}));
}

TEST(FrameWriter, PutsPackedColourInRedGreenBlueOrder) {
    const FrameWriter writer(ox::test::testHome() / "colour", false);
    const std::uint8_t bgr[] = {1, 2, 3, 0};  // blue, green, red, unused
    const PngImage image =
        readPng(writer.write(0, {.format = "RGBx888Packed", .width = 1, .height = 1, .linePitch = 4, .bytes = bgr}));
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(image.rows.front(), (std::vector<png_byte>{3, 2, 1}));
}

TEST(FrameWriter, WritesTheBytesAsDeliveredWhenPngCannotHoldThemOrRawIsAsked) {
    const std::uint8_t yuv[] = {1, 2, 3, 4};
    const FrameWriter png(ox::test::testHome() / "yuv", false);
    const FrameWriter raw(ox::test::testHome() / "raw", true);
    // This writer was not asked for raw files, yet it must fall back to one for packed YUV. The
    // other gets a Mono8 frame that would fit a PNG, so there the flag alone decides.
    const FrameImage frame{.format = "YUV422Packed", .width = 2, .height = 1, .linePitch = 4, .bytes = yuv};
    for (const auto& path :
         {png.write(3, frame),
          raw.write(3, {.format = "Mono8", .width = 4, .height = 1, .linePitch = 4, .bytes = yuv})}) {
        EXPECT_EQ(path.filename(), "frame-0003.raw");
        std::ifstream stream(path, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        EXPECT_EQ(content, std::string("\x01\x02\x03\x04", 4));
    }
}

}  // namespace
}  // namespace oxsphere
