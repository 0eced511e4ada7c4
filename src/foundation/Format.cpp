#include "foundation/Format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace ox {
namespace {

constexpr std::size_t kFirstBuffer = 256;

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The format with every "I" length turned into the C library's. The translation is kept per thread
// and reused, so that steady logging allocates nothing, even for the many formats whose text merely
// holds an 'I'.
const char* withPosixLengths(const char* format) {
    if (std::strchr(format, 'I') == nullptr) {
        return format;
    }
    thread_local std::string result;
    result.clear();
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            result += *p++;
            continue;
        }
        result += *p++;
        // Flags, width and precision stand before the length.
        while (*p != '\0' && std::strchr("-+ #0123456789.*'", *p) != nullptr) {
            result += *p++;
        }
        if (startsWith(p, "I64")) {
            result += "ll";
            p += 3;
        } else if (startsWith(p, "I32")) {
            p += 3;
        } else if (*p == 'I' && p[1] != '\0' && std::strchr("diouxX", p[1]) != nullptr) {
            result += 'z';
            ++p;
        }
        if (*p != '\0') {
            result += *p++;  // the conversion, or the second '%' of "%%"
        }
    }
    return result.c_str();
}

}  // namespace

const char* formatToBuffer(AutoArrayPtr<char>& buffer, const char* format, va_list arguments) {
    const char* const posixFormat = withPosixLengths(format);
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
