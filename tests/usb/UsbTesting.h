// Simulated cameras for the tests of the USB transport, and an owner that records what its connection tells it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "foundation/LogMsgWriter.h"
#include "simulator/Simulator.h"
#include "usb/OxUsb.h"
#include "usb/OxUsbEnumDevice.h"

namespace ox::test {

using Bytes = std::vector<uint8_t>;

// A writer that passes every level to the debug output, so that each message is formatted.
inline LogMsgWriter* testLog() {
    static LogMsgWriter log(nullptr, nullptr);
    static const bool everyLevel = (log.setLevelMask(0xFFFFFFFF), true);
    static_cast<void>(everyLevel);
    return &log;
}

// Walks the bus once, as the enumerator does, and returns what it reported.
inline std::vector<FoundDevice> enumerate() {
    std::vector<FoundDevice> found;
    COxUsbEnumDevice enumeration([&](const FoundDevice& device) { found.push_back(device); }, {}, DriverKind::Own,
                                 testLog());
    const int count = enumeration.EnumDevices();
    EXPECT_EQ(count, static_cast<int>(found.size()));
    return found;
}

class RecordingOwner : public CIDrvOxUsb {
public:
    int DeviceOpenHook(uint32_t reason, uint32_t firmwareVersion) override {
        EXPECT_EQ(reason, 0u);
        lastFirmwareVersion = firmwareVersion;
        ++opens;
        if (throwOnOpen) {
            throw EGeneralFX2Failure("the owner cannot take the camera");
        }
        return openResult;
    }
    int DeviceRemoveHook(uint32_t reason) override {
        EXPECT_EQ(reason, 0u);
        ++removals;
        return removeResult;
    }

    std::atomic<int> opens = 0;
    std::atomic<int> removals = 0;
    std::atomic<uint32_t> lastFirmwareVersion = 0;
    std::atomic<int> openResult = 0;
    std::atomic<int> removeResult = 0;
    std::atomic<bool> throwOnOpen = false;
};

// One camera, enumerated, with an enabled connection to it.
struct OpenCamera {
    explicit OpenCamera(const sim::CameraConfig& config = {}) : camera(config) {
        sim::settle();
        enumerate();
        EXPECT_EQ(connection.enable(true), 0);
    }

    sim::Camera camera;
    RecordingOwner owner;
    COxUsb connection{DriverKind::Own, testLog(), &owner, camera.serial()};
};

}  // namespace ox::test
