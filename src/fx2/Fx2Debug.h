// Messages of the controller routines, on the debug output. Each begins with the routine's name and a line number.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/os/DebugOutput.h"

namespace ox::fx2detail {

[[gnu::format(printf, 1, 2)]] inline void print(const char* format, ...) {
    char small[256];
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        os::debugOutput(std::string_view(small, static_cast<size_t>(length)));
    } else {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        os::debugOutput(text);
    }
    va_end(again);
}

}  // namespace ox::fx2detail

// FX2_MESSAGE("%s(%d): Verify error 0x%08x.\n", offset) names the calling routine and line in the first two fields.
#define FX2_MESSAGE(format, ...) ::ox::fx2detail::print(format, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
