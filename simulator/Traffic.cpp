/*
 * Names recorded transfers in one line of text and builds predicates that pick them out; the
 * predicates hold copies of their arguments, so they stay valid after the call that made them.
 */
#include "simulator/Traffic.h"

#include <cstdio>

namespace ox::sim {
namespace {

// The enumerator's value is the index, so the names must stay in the order of TransferKind.
const char* nameOf(TransferKind kind) {
    constexpr const char* kNames[] = {"control-in", "control-out", "bulk-in",   "bulk-out",
                                      "descriptor", "abort-pipe",  "reset-pipe"};
    return kNames[static_cast<size_t>(kind)];
}

// Clearing bit 0 lets a caller pass the read or the write form of an address: 0xA2 and 0xA3 both
// match value 0x5100, since 0x51 << 1 is 0xA2.
TransferFilter isI2cTransfer(TransferKind kind, uint8_t address) {
    return [=](const Transfer& transfer) {
        return transfer.kind == kind && transfer.isI2c() && transfer.i2cAddress() == (address & 0xFE);
    };
}

}  // namespace

bool Transfer::isI2c() const {
    return isControl() && (request == kI2cSubAddress8 || request == kI2cPlain || request == kI2cSubAddress16 ||
                           request == kI2cReadBlock);
}

std::string describe(const Transfer& transfer) {
    char text[128];
    std::snprintf(text, sizeof text, "%-11s request=0x%02X value=0x%04X index=0x%04X length=%u moved=%u status=%u",
                  nameOf(transfer.kind), transfer.request, transfer.value, transfer.index, transfer.length,
                  transfer.moved, static_cast<unsigned>(transfer.status));
    std::string line = text;
    // isI2c() has to be asked first, because in other requests the high byte of the value is no
    // bus address.
    const bool secret = transfer.isI2c() && transfer.i2cAddress() == kEepromAddress;
    if (!secret && !transfer.data.empty()) {
        line += " data=";
        for (const uint8_t byte : transfer.data) {
            std::snprintf(text, sizeof text, "%02X", byte);
            line += text;
        }
    }
    return line;
}

TransferFilter isKind(TransferKind kind) {
    return [=](const Transfer& transfer) { return transfer.kind == kind; };
}

// Without the check of the kind, a filter for request 0 would also match bulk transfers, whose
// request keeps its default of 0.
TransferFilter isRequest(uint8_t request) {
    return [=](const Transfer& transfer) { return transfer.isControl() && transfer.request == request; };
}

TransferFilter isI2cRead(uint8_t address) {
    return isI2cTransfer(TransferKind::ControlIn, address);
}

TransferFilter isI2cWrite(uint8_t address) {
    return isI2cTransfer(TransferKind::ControlOut, address);
}

}  // namespace ox::sim
