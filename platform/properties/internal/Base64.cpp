#include "platform/properties/internal/Base64.h"

#include <array>
#include <cstdint>

namespace ox::props {
namespace {

constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kDigitBits = 6;
constexpr unsigned kDigitMask = 0x3F;
constexpr std::int8_t kSkipped = -1;
constexpr std::int8_t kIllegal = -2;

constexpr auto kValueOfDigit = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(kIllegal);
    for (std::size_t i = 0; i < kDigits.size(); ++i) {
        values[static_cast<unsigned char>(kDigits[i])] = static_cast<std::int8_t>(i);
    }
    for (const char skipped : std::string_view(" \t\r\n=")) {
        values[static_cast<unsigned char>(skipped)] = kSkipped;
    }
    return values;
}();

}  // namespace

std::string toBase64(std::string_view bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    unsigned pending = 0;
    int bits = 0;
    for (const char byte : bytes) {
        pending = pending << 8 | static_cast<unsigned char>(byte);
        for (bits += 8; bits >= kDigitBits;) {
            bits -= kDigitBits;
            *out++ = kDigits[pending >> bits & kDigitMask];
        }
    }
    if (bits > 0) {
        *out = kDigits[pending << (kDigitBits - bits) & kDigitMask];
    }
    return text;
}

std::optional<std::string> fromBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned pending = 0;
    int bits = 0;
    for (const char digit : text) {
        const std::int8_t value = kValueOfDigit[static_cast<unsigned char>(digit)];
        if (value == kIllegal) {
            return std::nullopt;
        }
        if (value != kSkipped) {
            pending = pending << kDigitBits | static_cast<unsigned>(value);
            bits += kDigitBits;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<char>(pending >> bits));
            }
        }
    }
    if (bits >= kDigitBits) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace ox::props
