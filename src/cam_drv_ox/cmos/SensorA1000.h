// The common driver of the two 1280-column chips of the A1000 family: a fixed row of 1650 pixel clocks, exposure in
// whole rows, digital binning, a four-step analogue gain with a fine digital gain, and the chip's own exposure and gain
// control with its measuring window. The rolling-shutter and the global-shutter board differ in A1000Traits and in
// their start-up.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "cam_drv_ox/cmos/SensorCMOS.h"

namespace ox {

// The board that both chips sit on, for a chip of `height` rows.
constexpr CmosChip a1000Chip(const char* driverName, int height, std::span<const std::uint16_t> identities,
                             bool pulsesResetAtStartUp, const CmosLogTexts& log) {
    return {
        .driverName = driverName,
        .width = 1280,
        .height = height,
        .windowRule = {.columnStep = 2, .minWidth = 16, .minHeight = 2},
        .maxBinningFactor = 2,
        .capabilities = SensorCaps::Exposure | SensorCaps::Gain | SensorCaps::Offset | SensorCaps::OffsetAuto |
                        SensorCaps::Binning | SensorCaps::Flash | SensorCaps::AutoControlAOI,
        .device = 0x20 | CSensorInterface::kWideSubAddress,
        .access = RegisterAccess::LowByteFromNext,
        .cachedRegisters = 16383,
        .identityRegister = 0x3000,
        .identities = identities,
        .sensorSignals = 0x97,
        .pulsesResetAtStartUp = pulsesResetAtStartUp,
        .sensorFamily = 3,
        .has27MHzClock = true,
        .log = log,
    };
}

// What sets the two boards apart, outside their start-up.
struct A1000Traits {
    CmosChip chip;

    const char* shutterWidthLog;
    const char* gainLog;
    const char* windowAgainLog;
    const char* automaticOffsetLog;
    // The fewest rows that the exposure register is given.
    int minExposureRows;
    // Whether the chip is told of the extra columns and rows that colour binning reads, and counts them in the frame.
    bool announcesBinningBorder;
    // The bits of the embedded-rows register that the window sets.
    std::uint16_t embeddedRowsMask;
    // For FpgaAddress::FlashControl; none where the flash type chooses it.
    std::optional<std::uint8_t> fixedFlashControl;
    // Added to the gain that the chip's own control reports.
    double autoGainOffset_dB;

    // The chip's own control: its settings for HDR operation, when the board has them.
    bool hasHdrAutoControlSettings;
    // When the lower limit of the exposure lies above the upper: the upper is raised, else the lower is lowered.
    bool lowerExposureLimitWins;
    std::uint16_t autoGainBits;
    // The bits of the control word that belong to the control.
    std::uint16_t autoControlMask;
};

// A sequencer program of which only the beginning and the end are known. The words between them are filler: the
// chips' own programs are not part of this driver.
template <std::size_t Length, std::size_t First, std::size_t Last>
constexpr std::array<std::uint16_t, Length> sequencerProgram(const std::uint16_t (&first)[First],
                                                             const std::uint16_t (&last)[Last]) {
    static_assert(First + Last <= Length);
    constexpr std::uint16_t kFiller = 0x0000;
    std::array<std::uint16_t, Length> words{};
    words.fill(kFiller);
    for (std::size_t i = 0; i < First; ++i) {
        words[i] = first[i];
    }
    for (std::size_t i = 0; i < Last; ++i) {
        words[Length - Last + i] = last[i];
    }
    return words;
}

class CSensorA1000 : public CSensorCMOS {
public:
    int get_info(SensorInfo id, std::uint32_t argument = 0) override;
    // Both ask the chip for what its own control has chosen, while that is on.
    int get_expose() override;
    double get_gain() override;

protected:
    // The chip's registers that both boards use. Each has 16 bits and an even number.
    struct Reg {
        enum : std::uint32_t {
            ChipVersion = 0x3000,
            RowStart = 0x3002,
            ColumnStart = 0x3004,
            RowEnd = 0x3006,
            ColumnEnd = 0x3008,
            FrameLength = 0x300A,
            Revision = 0x300E,  // in the high byte
            ShutterRows = 0x3012,
            Control = 0x301A,
            BlackLevel = 0x301E,
            TriggerStatus = 0x3026,
            DigitalBinning = 0x3032,
            ReadMode = 0x3040,
            ResetControl = 0x3046,
            DigitalGain = 0x305E,
            EmbeddedRows = 0x3064,
            DataFormat = 0x306E,
            TestPattern = 0x3070,
            SequencerData = 0x3086,
            SequencerAddress = 0x3088,
            AnalogGain = 0x30B0,
            BlackLevelControl = 0x30EA,
            AutoControl = 0x3100,
            AutoTarget = 0x3102,
            AutoGainZone = 0x3104,
            AutoLumaHigh = 0x3112,
            AutoLumaLow = 0x3114,
            AutoLumaHighDark = 0x3116,
            AutoLumaLowDark = 0x3118,
            AutoMaxRows = 0x311C,
            AutoMinRows = 0x311E,
            AutoDamping = 0x3126,
            AutoCurrentGain = 0x312A,
            AutoAreaLeft = 0x3140,
            AutoAreaTop = 0x3142,
            AutoAreaWidth = 0x3144,
            AutoAreaHeight = 0x3146,
            AutoCurrentRows = 0x3164,
            FuseId = 0x31F4,  // and the three registers after it
        };
    };

    // Reg::Control
    static constexpr std::uint16_t kStreaming = 0x0004;
    static constexpr std::uint16_t kTriggerInput = 0x0100;
    // Reg::TriggerStatus
    static constexpr std::uint16_t kTriggerUnusable = 0x0008;
    // Reg::AnalogGain
    static constexpr std::uint16_t kMonochrome = 0x0080;

    static constexpr std::uint32_t kFrameGroup =
        Update::AdvancedOptions | Update::AutoControl | Update::ShutterMode | Update::Mirror | Update::ExposeMode |
        Update::FrameDelay | Update::Binning | Update::Window | Update::Exposure | Update::TriggerMode |
        Update::TestAndFlash | Update::Readout | Update::Clock;
    static_assert(kFrameGroup == 0x11A8F4B);

    CSensorA1000(CSensorInterface* services, const A1000Traits& traits);

    std::uint32_t write_groups() override;
    // The rolling-shutter chip switches between its sequencer programs here. Nothing on the other.
    virtual void update_operation_mode() {}
    // Whether the group above ran.
    virtual bool switches_operation_mode() const { return false; }

    void set_streaming(bool on);
    void set_trigger_enable(bool on);
    // The revision byte, or none when the read failed.
    std::optional<std::uint8_t> read_revision();
    void read_fuse_id(const char* format);
    // Looks at the trigger input's status: false when the chip cannot use it. `unusableControl` is then written.
    void check_trigger_input(std::uint16_t unusableControl);
    void write_monochrome_bit();
    // Writes `words` to the sequencer, from its start.
    void write_sequencer(std::span<const std::uint16_t> words);

    void calculate_sensor_timing();

    const A1000Traits& m_traits;
    double m_rowTime_us = 0.0;
    // What one frame of the last programming takes; waited for after the window or exposure changes.
    int m_frameTime_us = 0;
    // Found at the initialisation, and read without the lock for the capabilities.
    std::atomic<bool> m_triggerInputAvailable = true;

private:
    void update_frame();
    void update_window();
    void update_exposure();
    void update_trigger_and_clock();
    void update_gain();
    void update_offset();
    void update_auto_control();
    void write_auto_control_defaults();
    void nothing() {}

    double pixel_clock_us() const { return 1.0 / (m_valIclock / 1000.0); }
};

}  // namespace ox
