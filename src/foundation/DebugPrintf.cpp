/*
 * Both functions end in os::debugOutput. DebugPrintf builds its text in a buffer of its own call,
 * so threads share no state here.
 */
#include "foundation/DebugPrintf.h"

#include <cstdarg>

#include "foundation/Format.h"
#include "foundation/TextConversion.h"
#include "platform/os/DebugOutput.h"

namespace ox {

void OutputDebugStringA(const char* text) {
    const CTextConversion converted(text);
    // A conversion that yields null sends nothing.
    if (converted.narrow() != nullptr) {
        os::debugOutput(converted.narrow());
    }
}

void DebugPrintf(const char* format, ...) {
    constexpr std::size_t kFirstBuffer = 256;
    AutoArrayPtr<char> buffer(kFirstBuffer);
    va_list arguments;
    va_start(arguments, format);
    OutputDebugStringA(formatToBuffer(buffer, format, arguments));
    va_end(arguments);
}

}  // namespace ox
