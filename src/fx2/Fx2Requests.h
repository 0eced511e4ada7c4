// One vendor request on the control endpoint, for the controller routines. A read is good only if it is whole.
#pragma once

#include <cstdint>
#include <span>

#include "fx2/UsbDrvDevice.h"

namespace ox::fx2detail {

bool requestIn(CUsbDrvDevice* device, uint8_t code, uint16_t value, uint16_t index, std::span<uint8_t> data);
bool requestOut(CUsbDrvDevice* device, uint8_t code, uint16_t value, uint16_t index,
                std::span<const uint8_t> data = {});

}  // namespace ox::fx2detail
