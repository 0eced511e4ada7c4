// The FPGA as it answers on the camera's I2C bus.
#pragma once

#include <cstdint>

namespace ox {

// Each of these registers is an I2C device of its own, one byte wide and without sub-address.
struct FpgaDevice {
    enum : std::uint32_t {
        First = 32,
        FrequencyCounter = 46,
        LatchData = 48,
        LatchAddressLow = 50,
        LatchAddressHigh = 52,
        RamTestStatus = 53,
        Control = 54,
        Command = 56,  // starts the RAM test; in the real configurations, binning control
        RamTestErrors = 57,
        DigitalOutputs = 58,
        DigitalInputs = 59,
        BoardType = 60,  // when read
        HrtcMode = 60,   // when written
        HardwareInfo = 61,
        AnalogFrontEnd = 62,  // takes a sub-address
        Version = 63,
        Last = 63,
        MotorFocus = 102,  // serial channel to the lens controller
    };
};

// The FPGA's memory, reached through the three latch devices. An address is page * 256 + offset.
struct FpgaAddress {
    enum : std::uint32_t {
        TimingTable = 0x0000,
        TriggerRouting = 0x2001,
        SensorSignals = 0x2003,
        InputThreshold = 0x2004,
        FlashControl = 0x2005,
        Mode = 0x2006,
        ClockPhase = 0x2007,
        ChannelGains = 0x2008,
        SensorAccess = 0x2010,
        SensorFamily = 0x2013,
        FooterTemplate = 0x8000,
        HrtcProgram = 0xA000,
        LookUpTables = 0xC000,
    };
};

// The bits of FpgaDevice::Control.
struct FpgaControl {
    enum : std::uint8_t {
        Run = 0x01,
        GreyRamp = 0x02,
        MovingColor = 0x04,
        TestPatternMask = GreyRamp | MovingColor,
        ClockMask = 0xF8,
    };
};

// The FPGA's configurations, numbered as in the device's "CustomFPGAFileSelector".
enum class FpgaType {
    None = -1,
    Ccd = 0,
    CcdX = 1,
    Cmos = 2,
    CmosSlowClock = 3,
    CmosJ003 = 4,
    FT_LAST = 5,
    Automatic = FT_LAST,
};

}  // namespace ox
