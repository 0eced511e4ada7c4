/*
 * Stores each frame as one numbered file in a folder that the constructor creates. write looks the
 * pixel format up in a table; if there is a match and the buffer is large enough for the stated
 * size, the frame goes through libpng, one converted line at a time. Other frames, and every frame
 * in raw mode, are written as the bytes given.
 */
#include "host/FrameWriter.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "host/HostError.h"

namespace oxsphere {

namespace {

struct PngFormat {
    const char* name;
    int colourType;
    int significantBits;       // of each sample
    int bytesPerPixel;         // in the image
    // Byte offsets within a pixel: {2, 1, 0} takes red from the third byte and blue from the
    // first. The fourth byte of RGBx888Packed is dropped because no offset names it.
    std::array<int, 3> order;  // of the PNG's channels in a pixel: red, green, blue
};

// Packed colour formats keep blue first, unless their name says BGR.
constexpr PngFormat kPngFormats[] = {
    {"Mono8", PNG_COLOR_TYPE_GRAY, 8, 1, {0, 0, 0}},        {"Mono10", PNG_COLOR_TYPE_GRAY, 10, 2, {0, 0, 0}},
    {"Mono12", PNG_COLOR_TYPE_GRAY, 12, 2, {0, 0, 0}},      {"Mono14", PNG_COLOR_TYPE_GRAY, 14, 2, {0, 0, 0}},
    {"Mono16", PNG_COLOR_TYPE_GRAY, 16, 2, {0, 0, 0}},      {"RGB888Packed", PNG_COLOR_TYPE_RGB, 8, 3, {2, 1, 0}},
    {"RGBx888Packed", PNG_COLOR_TYPE_RGB, 8, 4, {2, 1, 0}}, {"BGR888Packed", PNG_COLOR_TYPE_RGB, 8, 3, {0, 1, 2}},
};

// The name must match exactly, case included. The result points into the constant table, so nobody
// frees it.
const PngFormat* pngFormatOf(const std::string& name) {
    for (const PngFormat& format : kPngFormats) {
        if (name == format.name) {
            return &format;
        }
    }
    return nullptr;
}

std::string frameName(int number, const char* extension) {
    // Four digits are a minimum: 7 gives frame-0007.png and 12345 gives frame-12345.png. Even the
    // longest int fits the 32 bytes.
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "frame-%04d.%s", number, extension);
    return name.data();
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// One PNG line from one image line: 8-bit samples as they are, deeper ones scaled to 16 bits, big-endian.
void convertLine(const PngFormat& format, const std::uint8_t* source, int width, std::vector<png_byte>& line) {
    // clear keeps the capacity, so later lines reuse the memory of the first.
    line.clear();
    if (format.colourType == PNG_COLOR_TYPE_RGB) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = source + static_cast<std::size_t>(x) * format.bytesPerPixel;
            for (const int channel : format.order) {
                line.push_back(pixel[channel]);
            }
        }
    } else if (format.significantBits == 8) {
        line.assign(source, source + width);
    } else {
        // Moves the highest significant bit to bit 15: with 12 bits the shift is 4, so 0x0ABC
        // becomes 0xABC0 and is stored as the bytes AB and C0.
        const int shift = 16 - format.significantBits;
        for (int x = 0; x < width; ++x) {
            // The image holds the low byte of a sample first, the reverse of the order pushed
            // below.
            const auto sample =
                static_cast<std::uint16_t>(source[2 * std::ptrdiff_t{x}] | (source[2 * std::ptrdiff_t{x} + 1] << 8));
            const auto scaled = static_cast<std::uint16_t>(sample << shift);
            line.push_back(static_cast<png_byte>(scaled >> 8));
            line.push_back(static_cast<png_byte>(scaled & 0xFF));
        }
    }
}

void writePng(const std::filesystem::path& path, const PngFormat& format, const FrameImage& image) {
    // Closes the file on return and on each throw below.
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        throw HostError("cannot write " + path.string());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw HostError("cannot write " + path.string() + ": out of memory");
    }
    // Declared before setjmp so that a long jump skips no destructor of it; the throw below then
    // frees it.
    std::vector<png_byte> line;
    // libpng reports its errors by a long jump back to here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw HostError("cannot write " + path.string());
    }
    png_init_io(png, file.get());
    // The 10, 12 and 14-bit formats are stored as 16-bit samples, which is what convertLine makes
    // of them.
    const int depth = format.significantBits == 8 ? 8 : 16;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), depth,
                 format.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 significant{};
    significant.gray = static_cast<png_byte>(format.significantBits);
    significant.red = significant.green = significant.blue = static_cast<png_byte>(format.significantBits);
    // Records how many bits of a sample are real, so a reader can undo the shift. It must be set
    // before png_write_info, which writes the header chunks.
    png_set_sBIT(png, info, &significant);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        convertLine(format, image.bytes.data() + static_cast<std::size_t>(y) * image.linePitch, image.width, line);
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

}  // namespace

FrameWriter::FrameWriter(std::filesystem::path folder, bool raw) : m_folder(std::move(folder)), m_raw(raw) {
    // A folder that exists already is no error.
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) {
        throw HostError("cannot create the folder " + m_folder.string() + ": " + error.message());
    }
}

bool FrameWriter::pngHolds(const std::string& format) {
    return pngFormatOf(format) != nullptr;
}

std::filesystem::path FrameWriter::write(int number, const FrameImage& image) const {
    const PngFormat* format = m_raw ? nullptr : pngFormatOf(image.format);
    if (format != nullptr) {
        // The last line needs its pixels but not the padding behind them: 1000 x 3 pixels of Mono8
        // with a pitch of 1024 need 2 * 1024 + 1000 = 3048 bytes.
        const std::size_t needed = image.height > 0 ? static_cast<std::size_t>(image.height - 1) * image.linePitch +
                                                          static_cast<std::size_t>(image.width) * format->bytesPerPixel
                                                    : 0;
        if (image.width > 0 && image.height > 0 && image.linePitch > 0 && image.bytes.size() >= needed) {
            std::filesystem::path path = m_folder / frameName(number, "png");
            writePng(path, *format, image);
            return path;
        }
    }
    // Also reached by a known format whose size does not fit its buffer, so the delivered bytes
    // are kept instead of being read past their end.
    std::filesystem::path path = m_folder / frameName(number, "raw");
    std::ofstream stream(path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    // A failed open leaves the stream in a failed state, so this test covers it as well.
    if (!stream) {
        throw HostError("cannot write " + path.string());
    }
    return path;
}

}  // namespace oxsphere
