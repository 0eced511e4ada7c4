// Marks a stretch of I2C traffic that is not the sensor driver's own. Once the FPGA has opened the sensor's bus,
// it stays open: nothing is given back at the end.
#pragma once

#include "cam_drv_ox/Sensor.h"

namespace ox {

class CI2CAccessGuard {
public:
    explicit CI2CAccessGuard(CSensor& sensor) { sensor.acquire_access(); }
};

}  // namespace ox
