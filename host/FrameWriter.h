// Writes captured frames into a folder: as PNG where the format allows, else as the bytes delivered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace oxsphere {

struct FrameImage {
    std::string format;  // the dictionary name of the request's pixel format, such as "Mono8"
    int width = 0;
    int height = 0;
    int linePitch = 0;  // bytes from one line to the next
    std::span<const std::uint8_t> bytes;
};

class FrameWriter {
public:
    // Creates the folder; throws a HostError when it cannot.
    FrameWriter(std::filesystem::path folder, bool raw);

    // Writes frame `number` and answers the file's path. Throws a HostError.
    std::filesystem::path write(int number, const FrameImage& image) const;

    // Whether PNG can hold the format.
    static bool pngHolds(const std::string& format);

private:
    std::filesystem::path m_folder;
    bool m_raw;
};

}  // namespace oxsphere
