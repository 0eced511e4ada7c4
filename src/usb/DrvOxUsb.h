// What the owner of a camera connection hears of the camera's coming and going. The hooks run on the thread that
// calls COxUsb::enable or on the connection's window thread, without the connection's lock, so they may wait for
// another thread that talks to the camera. They must not enable, disable or destroy the connection.
#pragma once

#include <cstdint>

namespace ox {

class CIDrvOxUsb {
public:
    virtual ~CIDrvOxUsb() = default;

    // The camera has been opened. The result becomes that of COxUsb::open.
    virtual int DeviceOpenHook(uint32_t reason, uint32_t firmwareVersion);
    // The camera has gone, or the system suspends. The connection closes if this returns 0.
    virtual int DeviceRemoveHook(uint32_t reason);
};

}  // namespace ox
