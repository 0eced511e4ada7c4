// printf-style formatting into buffers that grow until the text fits. Any thread.
//
// Besides the C library's conversions, a format may give the length of a size_t as "I" ("%Iu",
// "%Id") and of a 64-bit integer as "I64" ("%I64d"), as formats written for the module's other
// platform do.
#pragma once

#include <cstdarg>
#include <string>

#include "foundation/AutoArrayPtr.h"

namespace ox {

// Formats into the buffer, doubling it while the text does not fit (a text exactly as long as the
// buffer does not fit either: the terminator needs a byte). The buffer stays grown. An empty buffer
// starts at 256 bytes. Returns the buffer's text.
const char* formatToBuffer(AutoArrayPtr<char>& buffer, const char* format, va_list arguments);

// Sets `out` to the formatted text; returns its length.
inline std::size_t sprintf(std::string& out, const char* format, ...) {
    constexpr std::size_t kFirstBuffer = 256;
    AutoArrayPtr<char> buffer(kFirstBuffer);
    va_list arguments;
    va_start(arguments, format);
    out = formatToBuffer(buffer, format, arguments);
    va_end(arguments);
    return out.size();
}

}  // namespace ox
