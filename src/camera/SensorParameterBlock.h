// Everything that a setting tells the sensor, as one value: the camera compares it as a whole with the block it
// last programmed, and programs the sensor again only when the two differ.
#pragma once

#include <array>
#include <cstdint>

#include "cam_drv_ox/HDRParameters.h"
#include "cam_drv_ox/SensorAutoControl.h"
#include "cam_drv_ox/SensorModes.h"
#include "cam_drv_ox/SensorWindow.h"

namespace ox {

struct SensorParameterBlock {
    static constexpr std::size_t kUserParameters = 26;
    // How many of them reach the sensor; the rest are kept for the comparison only.
    static constexpr std::size_t kUserParametersSent = 22;
    static constexpr std::size_t kCalibrationParameters = 2;

    // As the sensor will take it: after binning, and fitted to the chip.
    SensorWindow aoi;
    std::array<double, 5> digitalGains{};
    std::array<double, 4> analogGains{};
    int offset_pc = 0;
    std::array<double, 4> offsetCorrections_pc{};
    int offsetAutoCalibration = 0;
    int offsetAutoBlackLevel = 0;
    int flashMode = 0;
    int flashType = 0;
    int triggerMode = 0;
    int triggerSource = 0;
    int pixelClock_kHz = 0;
    std::array<int, kCalibrationParameters> calibration{};
    int expose_us = 0;
    int exposeMode = 0;
    int frameDelay_us = 0;
    int lineDelay_clk = 0;
    double frameRate_Hz = 0.0;
    int flashToExposeDelay_us = 0;
    int advancedOptions = 0;
    int binningMode = 0;
    Binning binning;
    int shutterMode = 0;
    int timingMode = 0;
    int testMode = 0;
    std::array<int, kUserParameters> userParameters{};
    int blackLevelSpeed = 0;
    int reprogDelay_ms = 0;
    int requestTimeout_ms = 0;
    int bitsPerPixel = 8;
    SensorAutoControl autoControl;
    HDRParameters hdr;
    int adcMode = 0;
    bool hardwareLut = false;

    bool operator==(const SensorParameterBlock&) const = default;
};

}  // namespace ox
