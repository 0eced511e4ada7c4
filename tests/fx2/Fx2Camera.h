// A simulated camera, opened through the own driver's back-end, for the controller routines.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fx2/Oxu2UsbDrvDevice.h"
#include "simulator/Simulator.h"

namespace ox::test {

using Bytes = std::vector<uint8_t>;

struct Fx2Camera {
    explicit Fx2Camera(const sim::CameraConfig& config = {}) : camera(config) { reopen(); }

    void reopen() {
        sim::settle();
        ASSERT_EQ(device.open(0), kUsbSuccess);
    }

    // The control transfers of one request since the log was started.
    std::vector<sim::Transfer> requests(uint8_t code) const { return camera.log(sim::isRequest(code)); }

    sim::Camera camera;
    COxu2UsbDrvDevice device{nullptr};
};

}  // namespace ox::test
