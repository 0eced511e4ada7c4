// Messages of the USB transport: to a connection's log writer, which may be null, or to the debug output.
#pragma once

#include <string>

#include "foundation/DebugPrintf.h"
#include "foundation/LogMsgWriter.h"

namespace ox::usblog {

// For the texts of exceptions.
[[gnu::format(printf, 1, 2)]] std::string format(const char* format, ...);

// A serial number as the back-end holds it, as 8-bit text.
std::string narrow(const char16_t* text);

}  // namespace ox::usblog

// OX_USB_LOG(log, Error, "%s: ...\n", origin, ...) writes at that level of the writer, if there is one.
#define OX_USB_LOG(log, level, ...)                                            \
    do {                                                                       \
        if (::ox::LogMsgWriter* usbLogWriter = (log)) {                        \
            usbLogWriter->writeAt(::ox::LogMsgWriter::ll##level, __VA_ARGS__); \
        }                                                                      \
    } while (false)
