// The bits in which a sensor's setters record what has to be written to the hardware.
#pragma once

#include <cstdint>

namespace ox {

struct Update {
    enum : std::uint32_t {
        Clock = 0x1,
        Readout = 0x2,
        TestAndFlash = 0x8,
        Gain = 0x10,
        Offset = 0x20,
        TriggerMode = 0x40,
        TriggerSource = 0x80,
        Exposure = 0x100,
        Window = 0x200,
        Binning = 0x400,
        FrameDelay = 0x800,
        LineDelay = 0x1000,
        Calibration = 0x2000,
        ChannelGains = 0x4000,
        ExposeMode = 0x8000,
        AdcMode = 0x10000,
        Mirror = 0x20000,
        BitDepth = 0x40000,
        ShutterMode = 0x80000,
        AutoControl = 0x100000,
        Hdr = 0x200000,
        Lut = 0x400000,
        DigitalOutputs = 0x800000,
        AdvancedOptions = 0x1000000,
        FrameRate = 0x2000000,

        Timing = Clock | Readout | TestAndFlash | TriggerMode | TriggerSource | Exposure | Window | Binning |
                 FrameDelay | LineDelay | Calibration | ExposeMode | ShutterMode | AdvancedOptions,
        All = 0x0FFFFFFF,
    };
};
static_assert(Update::Timing == 0x0108BFCB);

// A row of a driver's update table: `write` runs when any of `bits` is marked.
template <class Sensor>
struct UpdateGroup {
    std::uint32_t bits;
    void (Sensor::*write)();
    std::uint32_t reported = bits;  // what the group adds to the result of update_sensor
};

}  // namespace ox
