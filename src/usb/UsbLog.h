// Messages of the USB transport: to a connection's log writer, or to the debug output.
#pragma once

#include <string>

namespace ox {

class LogMsgWriter;

namespace usblog {

enum class Level { Debug, Information, Warning, Error, ImportantInformation };

[[gnu::format(printf, 1, 2)]] std::string format(const char* format, ...);
// A null writer takes nothing.
void write(LogMsgWriter* log, Level level, const std::string& text);
[[gnu::format(printf, 1, 2)]] void debugPrint(const char* format, ...);

// A serial number as the back-end holds it, as 8-bit text.
std::string narrow(const char16_t* text);

}  // namespace usblog
}  // namespace ox

#define OX_USB_LOG(log, level, ...) \
    ::ox::usblog::write(log, ::ox::usblog::Level::level, ::ox::usblog::format(__VA_ARGS__))
