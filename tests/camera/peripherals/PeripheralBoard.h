// A simulated camera with its sensor object and the camera function's side of the peripherals, for their tests.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "cam_drv_ox/I2CAccessGuard.h"
#include "cam_drv_ox/Sensor.h"
#include "cam_drv_ox/SensorFactory.h"
#include "camera/SensorServices.h"
#include "camera/peripherals/PeripheralHost.h"
#include "tests/support/PropertyTesting.h"
#include "tests/usb/UsbTesting.h"

namespace ox::test {

struct PeripheralBoard : PeripheralHost {
    explicit PeripheralBoard(std::uint16_t type = 0x40BC, bool motorFocus = false)
        : open(sim::CameraConfig{.type = type, .motorFocus = motorFocus}) {
        services.setBoard(BoardFlags::fromId(type));
        sensor = createSensor(type, services, "test");
        EXPECT_GE(sensor->reinit(SensorColorMode::Grey), 0);
        state = root.addInt(kAnyIndex, "State").value(DeviceState::Present);
    }

    LogMsgWriter* GetLogWriter() const override { return testLog(); }
    CSensor* GetSensor() override { return withSensor ? sensor.get() : nullptr; }
    CCompAccess GetDeviceStateProperty() const override { return state; }
    int i2c_read_external(std::uint32_t device, std::uint32_t subAddress, int width,
                          std::span<std::uint8_t> data) override {
        refuse(device);
        const CI2CAccessGuard guard(*sensor);
        return static_cast<int>(open.connection.i2c_read_sub(device & 0xFF, subAddress, width, data));
    }
    int i2c_write_external(std::uint32_t device, std::uint32_t subAddress, int width,
                           std::span<const std::uint8_t> data) override {
        refuse(device);
        const CI2CAccessGuard guard(*sensor);
        return static_cast<int>(open.connection.i2c_write_sub(device & 0xFF, subAddress, width, data));
    }
    int GetLastI2CError() override { return static_cast<int>(open.connection.i2c_geterr()); }

    void refuse(std::uint32_t device) const {
        if (device == refusedAddress) {
            throw EI2CAccessDenied("Write access to I2C denied");
        }
    }

    // The texts written to an I2C device without sub-address, in order. The first byte travels in the setup.
    std::vector<std::string> textsWritten(std::uint8_t device) const {
        std::vector<std::string> texts;
        for (const sim::Transfer& transfer : open.camera.log(sim::isI2cWrite(device))) {
            std::string& text = texts.emplace_back(transfer.data.begin(), transfer.data.end());
            if (const auto first = static_cast<char>(transfer.value & 0xFF); first != 0) {
                text.insert(text.begin(), first);
            }
        }
        return texts;
    }

    OpenCamera open;
    SensorServices services{open.connection, testLog(), {}};
    std::unique_ptr<CSensor> sensor;
    std::atomic<bool> withSensor = true;  // the lens thread asks for the sensor while a test takes it away
    std::uint32_t refusedAddress = 0x1FF;
    ScratchList root;
    CCompAccess state;
};

// Waits, without a limit that a slow machine could miss, until `done` holds.
inline bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

}  // namespace ox::test
