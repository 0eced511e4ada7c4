// A CMOS driver on the fake camera, started up with its chip answering, and the board it believes it drives.
#pragma once

#include <map>

#include "tests/cam_drv_ox/support/FakeSensorServices.h"

namespace ox::test {

struct ChipBoard {
    std::uint32_t boardId;
    std::uint32_t device;
    std::uint32_t identity;
    bool eightBit = false;
    SensorColorMode colorMode = SensorColorMode::Grey;
};

template <class Sensor>
struct CmosBoard {
    using Values = std::map<std::uint32_t, std::uint32_t>;

    explicit CmosBoard(const ChipBoard& chip) : camera(chip.boardId) {
        camera.chipDevice = chip.device;
        camera.eightBitRegisters = chip.eightBit;
        camera.registers[0] = chip.identity;
        camera.deviceReplies[63] = {20};
        initResult = sensor.reinit(chip.colorMode);
    }

    // The chip's registers after an update, of which alone the traffic is then on record.
    const Values& update() {
        camera.clearRecord();
        sensor.update_sensor();
        return camera.registers;
    }

    void setWindow(SensorWindow window) { sensor.set_window(window); }

    FakeSensorServices camera;
    Sensor sensor{&camera};
    int initResult = 0;
};

}  // namespace ox::test
