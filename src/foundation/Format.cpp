#include "foundation/Format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace ox {
namespace {

constexpr std::size_t kFirstBuffer = 256;
constexpr std::size_t kShortFormat = 512;

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Writes the format with every "I" length turned into the C library's to `out`, which has room for
// the format and its terminator: the translation is never longer.
void translateLengths(const char* format, char* out) {
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            *out++ = *p++;
            continue;
        }
        *out++ = *p++;
        // Flags, width and precision stand before the length.
        while (*p != '\0' && std::strchr("-+ #0123456789.*'", *p) != nullptr) {
            *out++ = *p++;
        }
        if (startsWith(p, "I64")) {
            *out++ = 'l';
            *out++ = 'l';
            p += 3;
        } else if (startsWith(p, "I32")) {
            p += 3;
        } else if (*p == 'I' && p[1] != '\0' && std::strchr("diouxX", p[1]) != nullptr) {
            *out++ = 'z';
            ++p;
        }
        if (*p != '\0') {
            *out++ = *p++;  // the conversion, or the second '%' of "%%"
        }
    }
    *out = '\0';
}

}  // namespace

const char* formatToBuffer(AutoArrayPtr<char>& buffer, const char* format, va_list arguments) {
    // Many formats hold an 'I' in their text; translating them on the stack keeps steady logging free
    // of allocations.
    char shortFormat[kShortFormat];
    std::string longFormat;
    const char* posixFormat = format;
    if (std::strchr(format, 'I') != nullptr) {
        const std::size_t length = std::strlen(format);
        char* translated = shortFormat;
        if (length >= kShortFormat) {
            longFormat.resize(length);
            translated = longFormat.data();
        }
        translateLengths(format, translated);
        posixFormat = translated;
    }
    if (buffer.count() == 0) {
        buffer.realloc(kFirstBuffer);
    }
    for (;;) {
        va_list attempt;
        va_copy(attempt, arguments);
        const int length = std::vsnprintf(buffer.data(), buffer.count(), posixFormat, attempt);
        va_end(attempt);
        if (length < 0) {
            buffer.data()[0] = '\0';  // a format that the C library rejects gives no text
            break;
        }
        if (static_cast<std::size_t>(length) < buffer.count()) {
            break;
        }
        buffer.realloc(buffer.count() * 2);
    }
    buffer.data()[buffer.count() - 1] = '\0';
    return buffer.data();
}

}  // namespace ox
