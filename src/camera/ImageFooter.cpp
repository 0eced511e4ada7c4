#include "camera/ImageFooter.h"

#include <cstdio>
#include <fstream>

namespace ox {

std::optional<ImageFooter> ImageFooter::read(std::span<const std::uint8_t> area) {
    if (area.size() < sizeof(std::uint32_t) * WordsRead) {
        return std::nullopt;
    }
    ImageFooter footer;
    for (std::size_t i = 0; i < WordsRead; ++i) {
        const std::span<const std::uint8_t> bytes = area.subspan(i * 4, 4);
        footer.words[i] = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    return footer;
}

namespace {

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

}  // namespace

void FooterDumps::write(std::span<const std::uint8_t> footer, std::span<const std::uint8_t> image, int width,
                        int height, int transferSize) {
    if (!m_folder.empty()) {  // without a Logs folder there is no place for them
        char name[96];
        std::snprintf(name, sizeof name, "%d.footer.%zux1.raw", m_next, footer.size());
        writeFile(m_folder / name, footer);
        std::snprintf(name, sizeof name, "%d.image.%dx%d.%d.raw", m_next, width, height, transferSize);
        writeFile(m_folder / name, image);
    }
    m_next = (m_next + 1) % kKept;
}

}  // namespace ox
