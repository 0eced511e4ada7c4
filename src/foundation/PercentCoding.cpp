#include "foundation/PercentCoding.h"

#include <cstring>

#include "foundation/TextValue.h"

namespace ox {
namespace {

constexpr unsigned char kFirstVisible = 33;
constexpr char kUnsafe[] = "\\\"^&`<>[]{}";
constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

bool isUrlSafeChar(unsigned char c) {
    return c >= kFirstVisible && std::strchr(kUnsafe, c) == nullptr;
}

std::string percentEncode(const std::string& text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        if (c == '\\') {
            c = '/';
        }
        const auto byte = static_cast<unsigned char>(c);
        if (isUrlSafeChar(byte)) {
            encoded += c;
        } else {
            encoded += {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
        }
    }
    return encoded;
}

std::string percentDecode(const std::string& text) {
    std::string decoded;
    std::size_t position = 0;
    for (;;) {
        const std::size_t percent = text.find('%', position);
        if (percent == std::string::npos) {
            break;
        }
        decoded.append(text, position, percent - position);
        if (text.size() - percent < 3) {
            position = percent;
            break;
        }
        char value = 0;
        parseInteger(text.substr(percent + 1, 2), value, true);
        decoded += value;
        position = percent + 3;
    }
    decoded.append(text, position);
    return decoded;
}

}  // namespace ox
