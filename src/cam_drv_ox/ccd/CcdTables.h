// The CCDs that the two kinds of CCD board carry, and what the two drivers' property lists share.
#pragma once

#include <span>
#include <string>

#include "cam_drv_ox/SensorInterface.h"
#include "cam_drv_ox/ccd/SensorCCDBase.h"

namespace ox {

// The boards with a front end of 8-bit registers.
extern const std::span<const CcdType> kPlainCcdTypes;
// The boards with a serially programmed front end.
extern const std::span<const CcdType> kAfeCcdTypes;

struct CcdLimits {
    int fullWidth;
    int fullHeight;
    double minGain_dB;
    double minOffset_pc;
    // The black level of the automatic offset is not the user's to choose.
    bool pinsBlackLevel;
};

// Gain, offset, exposure, line delay and the window, in this order.
void addCcdLimits(CSensorInterface& services, const CcdLimits& ccd);

struct CcdChoices {
    bool color;
    // BinningV and BinningHV are offered on colour CCDs too.
    bool allBinnings;
    bool digoutTrigger;
    // The boards with a front end of 8-bit registers also offer the fast centre readout and start the black-level
    // speed at Medium.
    bool plainBoard;
};

// The mode texts that every CCD board offers, and its six base pixel clocks with 24000 kHz to start with.
void addCcdChoices(CSensorInterface& services, const CcdChoices& choices);
// " list=" and each offered pixel clock, then the two calibration parameters.
std::string calibrationDescription(CSensorInterface& services);

}  // namespace ox
