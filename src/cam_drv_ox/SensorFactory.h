// Which driver serves which sensor board. A board is named by the type code of its camera model.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "cam_drv_ox/SensorInfo.h"
#include "cam_drv_ox/SensorInterface.h"

namespace ox {

class CSensor;

// The fields of a board identifier.
struct BoardId {
    enum : std::uint32_t {
        ColorMask = 0x3,
        TypeMask = 0xFC,
        XType = 0x80,  // X-type CCD board, or CMOS board with SDRAM
        CmosVariant = 0x1000,
        OptionalRam = 0x2000,
        Cmos = 0x4000,
    };
};

// The shape of the "HDRControl" list that a sensor expects to find when it tailors the setting.
struct SensorHdrFeatures {
    int kneePointCount;
    int fixedModeCount;
    bool hasUserMode;
};

// Logs the find under the caller's name, `origin`. Throws an Eox with code -9 for an unknown board.
std::unique_ptr<CSensor> createSensor(std::uint32_t boardId, CSensorInterface& services, const char* origin);

SensorColorMode sensorColorModeOf(std::uint32_t boardId);
std::optional<SensorHdrFeatures> sensorHdrFeaturesOf(std::uint32_t boardId);
// The FPGA configurations that a user may choose for the board besides its default, as names and FpgaType numbers.
SensorDictionary fpgaFileChoicesOf(std::uint32_t boardId);

}  // namespace ox
