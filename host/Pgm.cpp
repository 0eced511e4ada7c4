/*
 * Turns the bytes of a PGM file into a scene, or throws a HostError that gives the file's name and
 * a reason. The stream is loaded whole, then HeaderReader walks it with one moving position, so
 * width, height and maximum must be asked for in that order and the end of the header last. That
 * end is where the samples start; their total length is checked before the scene is sized, and
 * their values while they are copied.
 */
#include "host/Pgm.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/HostError.h"

namespace oxsphere {

namespace {

constexpr int kLargest8Bit = 255;
constexpr int kLargest10Bit = 1023;

// Keeps a reference to the bytes, so the vector must outlive the reader.
class HeaderReader {
public:
    HeaderReader(const std::vector<unsigned char>& bytes, const std::string& file) : m_bytes(bytes), m_file(file) {}

    // The next number, past white space and comments.
    int number() {
        skipSpace();
        int value = 0;
        int digits = 0;
        while (m_position < m_bytes.size() && std::isdigit(m_bytes[m_position]) != 0) {
            value = value * 10 + (m_bytes[m_position++] - '0');
            // Six digits pass and a seventh throws, so value stays far below the overflow of an
            // int. Leading zeros count as digits too.
            if (++digits > 6) {
                fail("a number in its header is too large");
            }
        }
        // Reached at the end of the data and at characters such as a minus sign.
        if (digits == 0) {
            fail("its header is damaged");
        }
        return value;
    }
    // The single white-space character that ends the header.
    std::size_t endOfHeader() {
        // Takes exactly one character and does not call skipSpace: a first sample of 0x20 or 0x23
        // would look like a space or a comment and be swallowed.
        if (m_position >= m_bytes.size() || std::isspace(m_bytes[m_position]) == 0) {
            fail("its header is damaged");
        }
        return m_position + 1;
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw HostError("cannot read the scene " + m_file + ": " + why);
    }

private:
    void skipSpace() {
        while (m_position < m_bytes.size()) {
            if (m_bytes[m_position] == '#') {
                while (m_position < m_bytes.size() && m_bytes[m_position] != '\n') {
                    ++m_position;
                }
            } else if (std::isspace(m_bytes[m_position]) != 0) {
                ++m_position;
            } else {
                break;
            }
        }
    }

    const std::vector<unsigned char>& m_bytes;
    std::string m_file;
    // Starts behind the two bytes "P5", which readPgm checks before it asks for a number.
    std::size_t m_position = 2;
};

}  // namespace

ox::sim::Scene readPgm(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw HostError("cannot read the scene " + file.string() + ": it cannot be opened");
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    HeaderReader header(bytes, file.string());
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5') {
        header.fail("it is not a binary PGM file");
    }
    const int width = header.number();
    const int height = header.number();
    const int largest = header.number();
    if (width <= 0 || height <= 0) {
        header.fail("it has no pixels");
    }
    if (largest != kLargest8Bit && largest != kLargest10Bit) {
        header.fail("its samples must have 8 bits (maximum 255) or 10 bits (maximum 1023)");
    }
    const std::size_t start = header.endOfHeader();
    const std::size_t bytesPerSample = largest > kLargest8Bit ? 2 : 1;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // start is at most bytes.size(), so the subtraction cannot wrap. A 4 by 2 image with maximum
    // 1023 needs 16 bytes; further bytes are ignored.
    if (bytes.size() - start < count * bytesPerSample) {
        header.fail("it ends before its last pixel");
    }
    ox::sim::Scene scene{.width = width, .height = height, .bits = largest > kLargest8Bit ? 10 : 8};
    scene.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* sample = &bytes[start + i * bytesPerSample];
        // Two-byte samples are big-endian.
        const int value = bytesPerSample == 2 ? (sample[0] << 8) | sample[1] : sample[0];
        // Only two-byte samples can fail here: 0x04 0x00 gives 1024, above 1023.
        if (value > largest) {
            header.fail("a sample is larger than its maximum");
        }
        scene.samples[i] = static_cast<std::uint16_t>(value);
    }
    return scene;
}

}  // namespace oxsphere
