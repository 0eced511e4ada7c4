// The footer that the camera appends to every image while its footer is on: 32-bit little-endian words, of
// which the first thirteen mean something to the driver. Read on the acquisition thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace ox {

struct ImageFooter {
    static constexpr std::uint32_t kMagic = 0xFF0000FF;
    static constexpr std::size_t kSize = 512;  // the footer area when the footer is on
    // The positions of the words that are read.
    enum Word : std::size_t {
        Magic = 0,
        FrameNr = 8,
        FrameIdAndInputs = 9,
        TransferDelay_us = 10,
        Expose_us = 11,
        TimeStamp_us = 12,
        WordsRead = 13
    };

    std::uint32_t words[WordsRead] = {};

    std::uint32_t magic() const { return words[Magic]; }
    std::uint32_t frameNr() const { return words[FrameNr]; }
    std::uint8_t frameId() const { return static_cast<std::uint8_t>(words[FrameIdAndInputs] & 0xFF); }
    // The digital inputs as they were when the exposure began.
    std::uint8_t inputsAtExposureStart() const { return static_cast<std::uint8_t>(words[FrameIdAndInputs] >> 24); }
    std::uint32_t transferDelay_us() const { return words[TransferDelay_us]; }
    // 0 when the camera did not report it.
    std::uint32_t expose_us() const { return words[Expose_us]; }
    // At the end of the exposure.
    std::uint32_t timeStamp_us() const { return words[TimeStamp_us]; }
    // The time stamp less the exposure, in the 32 bits that the camera counts in.
    std::uint32_t exposeStart_us(std::uint32_t expose_us) const { return timeStamp_us() - expose_us; }

    // Nothing when the area is too short to hold the words that are read.
    static std::optional<ImageFooter> read(std::span<const std::uint8_t> area);
};

// Keeps the last ten bad footers with their images, for a look at what the camera sent.
class FooterDumps {
public:
    static constexpr int kKept = 10;

    explicit FooterDumps(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // Writes "<n>.footer.<size>x1.raw" and "<n>.image.<width>x<height>.<transferSize>.raw", replacing the files
    // of the same number. Files that cannot be written are skipped; the number advances anyway. An empty
    // folder, a Logs folder that could not be found, takes none.
    void write(std::span<const std::uint8_t> footer, std::span<const std::uint8_t> image, int width, int height,
               int transferSize);
    int next() const { return m_next; }

private:
    std::filesystem::path m_folder;
    int m_next = 0;
};

}  // namespace ox
