/*
 * Builds std::string texts for the transport's messages: one from printf-style arguments, one from
 * a 16-bit serial number.
 */
#include "usb/UsbLog.h"

#include <cstdarg>

#include "foundation/Format.h"

namespace ox::usblog {

std::string format(const char* format, ...) {
    AutoArrayPtr<char> buffer(0);
    va_list arguments;
    va_start(arguments, format);
    std::string text = formatToBuffer(buffer, format, arguments);
    va_end(arguments);
    return text;
}

std::string narrow(const char16_t* text) {
    std::string serial;
    // Null ends the loop at once and gives an empty string.
    for (; text != nullptr && *text != 0; ++text) {
        serial += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return serial;
}

}  // namespace ox::usblog
