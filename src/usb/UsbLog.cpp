#include "usb/UsbLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/os/DebugOutput.h"

namespace ox::usblog {
namespace {

std::string formatList(const char* format, va_list arguments) {
    char small[256];
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    std::string text;
    if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else if (length >= 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
    }
    va_end(again);
    return text;
}

}  // namespace

std::string format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatList(format, arguments);
    va_end(arguments);
    return text;
}

void debugPrint(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = formatList(format, arguments);
    va_end(arguments);
    os::debugOutput(text);
}

void write(LogMsgWriter* log, Level, const std::string& text) {
    if (log != nullptr) {
        os::debugOutput(text);
    }
}

std::string narrow(const char16_t* text) {
    std::string serial;
    for (; text != nullptr && *text != 0; ++text) {
        serial += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return serial;
}

}  // namespace ox::usblog
