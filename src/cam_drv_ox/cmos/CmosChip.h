// The data sheet of a CMOS sensor board: everything in which the drivers differ by value alone.
#pragma once

#include <cstdint>
#include <span>

#include "cam_drv_ox/FpgaRegisters.h"
#include "cam_drv_ox/SensorInfo.h"
#include "cam_drv_ox/SensorWindow.h"

namespace ox {

// How a register is read. The chips send the high byte first, one byte to a transfer.
enum class RegisterAccess {
    LowByteFromF0,    // the low byte is fetched from register 0xF0
    LowByteFromNext,  // the low byte has the next register number
    LowByteFollows,   // the low byte comes with a second read that names no register
    SingleByte,       // the registers have 8 bits, also for writing
};

// The lines that the common frame logs. Each format begins with the origin; a null one is not logged.
struct CmosLogTexts {
    const char* constructed = "%s: c_QZOscilatorClk_kHz %i\n";  // may go on with the oscillator's period in us

    const char* initBegin = "%s: \n";
    const char* identity = nullptr;  // the value read
    const char* notFound = nullptr;  // the read's result, the value read
    const char* initEnd = "%s: result %i\n";

    const char* updateBegin = "%s: m_needUpdate 0x%08x \n";
    const char* updateEnd = "%s: res 0x%08x \n";

    const char* windowAsked = "%s: l %i x %i t %i y %i  wi %i w %i he %i h %i \n";
    const char* windowAdjusted = windowAsked;
    // Null for the driver's own name.
    const char* binningOrigin = nullptr;

    const char* writeCompared = nullptr;  // register, cached value, new value, force
    const char* writeSending = nullptr;   // the value
    const char* writeDone = nullptr;      // the result, as in the next two
    const char* writeFailed = "%s: i2c write failed. result %i \n";
    const char* writeNotAcknowledged = nullptr;  // asking costs a transfer after every write
};

struct CmosChip {
    const char* driverName;

    int width;
    int height;
    WindowRule windowRule{};
    int maxBinningFactor;
    int capabilities = SensorCaps::Standard;
    bool shutterModeMovesWindow = true;

    // The write address, with CSensorInterface::kWideSubAddress where register numbers have 16 bits.
    std::uint32_t device;
    RegisterAccess access;
    std::uint32_t cachedRegisters;
    std::uint32_t lastReadableRegister = cachedRegisters;
    // Whether an application's accesses to the devices 0x1A2 and 0x1A3 go to sub-addresses from 0x2000 on.
    bool shiftsExternalSubAddresses = false;

    std::uint32_t identityRegister = 0;
    // Empty when any answer will do.
    std::span<const std::uint16_t> identities{};

    FpgaType fpgaType = FpgaType::Automatic;
    // For FpgaAddress::SensorSignals. Its bit 0 releases the chip from reset.
    std::uint8_t sensorSignals;
    bool pulsesResetAtStartUp = false;
    // For FpgaAddress::SensorFamily.
    std::uint8_t sensorFamily;
    bool has27MHzClock = false;
    // Whether stop and start act on the timing generator.
    bool stopsTimingGenerator = false;
    // The words of the timing program before and after the footer's.
    std::uint32_t timingWordBeforeFooter = 0x0000000F;
    std::uint32_t timingWordAfterFooter = 0x40060008;

    CmosLogTexts log{};
};

}  // namespace ox
