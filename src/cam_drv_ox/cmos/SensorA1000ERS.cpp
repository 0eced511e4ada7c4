/*
 * Brings up one rolling-shutter chip, loads the sequencer program that fits its revision, and
 * moves it between linear and HDR operation. The base class's start-up clears the state,
 * identifies the chip and then calls start_chip, which branches on the revision and leaves behind
 * the loaded program, the sequencer variant and the temperature line. Later updates compare
 * against that state, so a program is reloaded when the kind of operation changes and not on each
 * update. Program loads run with forced writes and with streaming off, separated by waits. Each
 * update that had something marked ends with a dump of the register cache.
 */
#include "cam_drv_ox/cmos/SensorA1000ERS.h"

#include <array>

#include "cam_drv_ox/PropertyRows.h"

namespace ox {
namespace {

constexpr std::uint16_t kChipVersion = 0x2400;
constexpr std::uint16_t kVersions[] = {kChipVersion};

constexpr A1000Traits kTraits = {
    .chip = a1000Chip("CSensorA1000ERS", 964, kVersions, true,
                      CmosLogTexts{
                          .initBegin = "%s:\n",
                          .identity = "%s: A1000ERS_DEVID=0x%04x \n",
                          .notFound = "%s: A1000ERS NOT found (%d,0x%04x).\n",
                          .windowAsked = "%s: l %i x %i t %i y %i  wi %i w %i he %i h %i\n",
                          .windowAdjusted = "%s: l %i x %i t %i y %i  wi %i w %i he %i h %i\n",
                          .writeNotAcknowledged = "%s: i2c error: %i\n",
                      }),
    .shutterWidthLog = "%s: A1000ERS_SHUTTER_WIDTH %i %i (res %i)\n",
    .gainLog = "%s: gain_factor %f m_valIgain %f \n",
    .windowAgainLog = "%s: m_valItop %i m_valIleft %i height %i width %i.\n",
    .automaticOffsetLog = "%s: set auomatic blacklevel calibration on\n",
    .minExposureRows = 1,
    .announcesBinningBorder = false,
    .embeddedRowsMask = 0xFDFF,
    .fixedFlashControl = std::nullopt,
    .autoGainOffset_dB = 0.855,
    .hasHdrAutoControlSettings = true,
    .lowerExposureLimitWins = true,
    .autoGainBits = 0x19,
    .autoControlMask = 0xFF9B,
};

// ---- Registers of this chip alone

struct OwnReg {
    enum : std::uint32_t {
        OperationMode = 0x3082,
        SequencerControl = 0x309E,
        TemperatureReading = 0x30B2,
        TemperatureControl = 0x30B4,
        Temperature70C = 0x30C6,
        Temperature55C = 0x30C8,
    };
};

// The control word's steps at start-up.
constexpr int kResetChip = 0x0001;
// The three Control values go out in the order reset, standby, running; start_chip reads the
// revision while the chip is in standby.
constexpr int kStandby = 0x00D8;
constexpr int kRunning = 0x04F8;
constexpr int kResetControl = 0x0100;
constexpr int kLinearOperation = 1;
// Passed as the mask with kLinearOperation, so the value 1 concerns bits 0 and 1 alone. An HDR
// code is written without this mask.
constexpr std::uint16_t kOperationMask = 0x0003;
// Reg::AutoControl
constexpr std::uint16_t kLowLight = 0x0004;
// Reg::AnalogGain
constexpr std::uint16_t kAfterUpdate = 0x4000;
constexpr std::uint8_t kFirstRevision = 0x22;
constexpr unsigned kSettle_ms = 200;
constexpr unsigned kShortSettle_ms = 10;

// By HDR mode; any other mode takes kOtherHdrCode.
constexpr int kHdrCodes[CSensorA1000ERS::kFixedHdrModeCount] = {0x04, 0x10, 0x14, 0x24, 0x34, 0x28, 0x38};
// The same code as mode 5 of the table above.
constexpr int kOtherHdrCode = 0x28;

// ---- Sequencer programs

constexpr std::uint16_t kLinearStart[] = {0x0225, 0x5050, 0x2D26, 0x0828, 0x0D17, 0x0926, 0x0028, 0x0526};
// Differs from kLinearStart in the first word alone, 0x0025 instead of 0x0225.
constexpr std::uint16_t kHdrStart[] = {0x0025, 0x5050, 0x2D26, 0x0828, 0x0D17, 0x0926, 0x0028, 0x0526};
constexpr std::uint16_t kLinearEnd[] = {0x0314, 0x0020, 0x0314, 0x0050, 0x2C2C, 0x2C2C};
constexpr std::uint16_t kHdrEnd[] = {0x2024, 0x1400, 0x502B, 0x302C, 0x2C2C, 0x2C00};

constexpr auto kLinearProgram = sequencerProgram<79>(kLinearStart, kLinearEnd);
constexpr auto kHdrProgram = sequencerProgram<195>(kHdrStart, kHdrEnd);
// The two programs for later revisions pair the HDR start with the linear end. They share both
// word lists and differ in the template argument, 276 against 274.
constexpr auto kThirdRevisionProgram = sequencerProgram<276>(kHdrStart, kLinearEnd);
constexpr auto kOtherRevisionProgram = sequencerProgram<274>(kHdrStart, kLinearEnd);

// What follows the first revision's programs, and the analogue settings of the later ones.
struct Setting {
    std::uint32_t reg;
    int value;
};
constexpr Setting kFirstRevisionTail[] = {
    {0x30E4, 0x6372}, {0x30E2, 0x7253}, {0x30E0, 0x5470}, {0x30E6, 0xC4CC}, {0x30E8, 0x8050},
};

}  // namespace

CSensorA1000ERS::CSensorA1000ERS(CSensorInterface* services) : CSensorA1000(services, kTraits) {}

void CSensorA1000ERS::dump_i2c_reg_cache(std::uint32_t first, std::uint32_t last, const std::string& suffix) {
    // Filling in `written` and no read-back range makes the dump come from the cache, without a
    // bus transfer. The step of 2 visits every second address, starting at `first`.
    write_register_dump({.fileName = "a1000ers_reg_" + suffix + ".txt", .written = RegisterRange{first, last, 2}});
}

// ---- Start-up

void CSensorA1000ERS::set_start_state() {
    // Cleared before the chip is identified. As start_chip alone sets it again, a failed
    // identification leaves it false, and update_operation_mode then does nothing.
    m_chipFound = false;
    CSensorA1000::set_start_state();
}

// Runs after the identity has been accepted. The Control steps are forced so that each one reaches
// the chip whatever the cache holds, and the reset and standby steps are each followed by 200 ms
// before the next access.
void CSensorA1000ERS::start_chip() {
    m_chipFound = true;
    set_i2c_reg_cached(Reg::Control, kResetChip, Force::Yes);
    m_services.wait_ms(kSettle_ms);
    set_i2c_reg_cached(Reg::Control, kStandby, Force::Yes);
    m_services.wait_ms(kSettle_ms);
    // A revision that can't be read counts as 0. That is not 0x22, so the start continues on the
    // later-revision path with the program for other revisions.
    const std::uint8_t revision = read_revision().value_or(0);
    set_i2c_reg_cached(Reg::Control, kRunning, Force::Yes);
    set_i2c_reg_cached(Reg::ResetControl, kResetControl, Force::Yes);
    check_trigger_input(kRunning);
    read_fuse_id("%s: MT9M023_FUSEID=0x%04x,0x%04x,0x%04x,0x%04x\n");

    // Both are cleared first because an earlier initialisation may have set them. Only
    // calibrate_temperature, on the later-revision path, turns the sensor flag on again.
    m_temperatureSensor = false;
    m_sequencerVariant = SequencerVariant::None;
    if (revision == kFirstRevision) {
        start_first_revision();
    } else {
        start_later_revision(revision);
    }

    write_standard_footer_template();
    write_start_lut();
    write_fpga_byte(FpgaAddress::ClockPhase, 2);
    // Needed for later revisions, whose start leaves streaming off. The first revision's start has
    // already turned it on.
    set_streaming(true);
    write_monochrome_bit();
}

void CSensorA1000ERS::start_first_revision() {
    m_sequencerVariant = SequencerVariant::FirstRevision;
    set_streaming(false);
    // The force covers the program and the operation mode, then ends, so the settings below it are
    // again skipped when the cache already holds them.
    set_force_write(true);
    load_program(Program::Linear);
    m_services.wait_ms(kSettle_ms);
    // Records what is on the chip. Without it the first update in linear operation would find None
    // here and load the same program a second time.
    m_loadedProgram = Program::Linear;
    set_i2c_reg_cached(OwnReg::OperationMode, kLinearOperation, Force::Yes, kOperationMask);
    set_force_write(false);
    set_i2c_reg_cached(Reg::EmbeddedRows, 0x1802);
    set_streaming(true);
    // The list is written in order, and AnalogGain appears twice on purpose of sequence: 0x1300
    // goes out before the other settings and 0x4080 is what remains.
    set_i2c_regs({{Reg::AnalogGain, 0x1300},
                  {0x30D4, 0xE007},
                  {0x3044, 0x400},
                  {0x3EDA, 0xF03},
                  {0x3ED8, 0x1EF},
                  {Reg::AnalogGain, 0x4080}});
}

// Loads the program under force with streaming off, then the analogue settings, then calibrates
// the temperature sensor. Streaming stays off on return, and start_chip turns it on.
void CSensorA1000ERS::start_later_revision(std::uint8_t revision) {
    m_sequencerVariant = SequencerVariant::LaterRevision;
    set_streaming(false);
    set_i2c_regs({{0x302A, 1}, {0x302C, 1}, {0x302E, 1}});
    m_services.wait_ms(kShortSettle_ms);
    set_i2c_reg_cached(Reg::EmbeddedRows, 0x1A02);
    set_force_write(true);
    load_later_program(revision);
    m_services.wait_ms(kSettle_ms);
    // Later revisions keep this one program for both kinds of operation. The mark still matters,
    // as switch_program compares against it.
    m_loadedProgram = Program::Linear;
    set_i2c_reg_cached(OwnReg::OperationMode, kLinearOperation, Force::Yes, kOperationMask);
    set_force_write(false);
    write_analog_settings();
    calibrate_temperature();
}

// Expects the caller to have turned forced writes on and streaming off. The closing settings are
// the same for both programs, while SequencerControl is written for the linear one alone.
void CSensorA1000ERS::load_program(Program program) {
    if (program == Program::Linear) {
        write_sequencer(kLinearProgram);
        set_i2c_reg_cached(OwnReg::SequencerControl, 0);
    } else {
        write_sequencer(kHdrProgram);
    }
    for (const auto& [reg, value] : kFirstRevisionTail) {
        set_i2c_reg_cached(reg, value);
    }
}

void CSensorA1000ERS::load_later_program(std::uint8_t revision) {
    // Program and SequencerControl value are chosen as a pair: revisions 0x31 and 0x32 take 0x18A,
    // all others 0x186. Change both together.
    if (revision == 0x31 || revision == 0x32) {
        write_sequencer(kThirdRevisionProgram);
        set_i2c_reg_cached(OwnReg::SequencerControl, 0x18A);
    } else {
        write_sequencer(kOtherRevisionProgram);
        set_i2c_reg_cached(OwnReg::SequencerControl, 0x186);
    }
}

void CSensorA1000ERS::write_analog_settings() {
    // Order matters here, since 0x3EE6 is written twice: first 0x4303, then, after two other
    // registers, 0x8303, which is the value that stays.
    set_i2c_regs({
        {Reg::BlackLevel, 0xC8},
        {0x3EDA, 0xF03},
        {0x3EDE, 0xC007},
        {0x3ED8, 0x1EF},
        {0x3EE2, 0xA46B},
        {0x3EE0, 0x67D},
        {0x3EDC, 0x70},
        {0x3044, 0x404},
        {0x3EE6, 0x4303},
        {0x3EE4, 0xD208},
        {0x3ED6, 0xBD},
        {0x3EE6, 0x8303},
    });
    // Forced writes are off by now, unlike in load_program, so a value the cache already holds
    // isn't sent again.
    for (const auto& [reg, value] : kFirstRevisionTail) {
        set_i2c_reg_cached(reg, value);
    }
}

// The chip holds its counts at 70 and at 55 degrees.
void CSensorA1000ERS::calibrate_temperature() {
    m_temperatureSensor = true;
    std::uint32_t at70 = 0;
    std::uint32_t at55 = 0;
    read_i2c_reg(OwnReg::Temperature70C, at70);
    read_i2c_reg(OwnReg::Temperature55C, at55);
    set_i2c_reg_cached(OwnReg::TemperatureControl, 0x11, Force::Yes);
    // As signed numbers: a chip whose counts fall with the temperature gets a negative slope.
    const double counts = static_cast<double>(at70) - static_cast<double>(at55);
    // Draws a straight line through the two calibration points. With counts of 400 at 70 degrees
    // and 370 at 55, the slope is 15 / 30 = 0.5 and the offset 70 - 200 = -130, so a reading of
    // 380 gives 60 degrees. Equal counts would divide by zero; they give slope 0 instead, and with
    // it a constant 70.
    m_temperatureSlope = counts != 0.0 ? 15.0 / counts : 0.0;
    m_temperatureOffset = 70.0 - m_temperatureSlope * at70;
    m_services.wait_ms(kShortSettle_ms);
}

double CSensorA1000ERS::get_temperature() {
    const Lock lock(m_lock);
    std::uint32_t reading = 0;
    read_i2c_reg(OwnReg::TemperatureReading, reading);
    // Slope and offset both start at 0.0, so before any calibration the result is 0.0 whatever the
    // register answers.
    return m_temperatureSlope * reading + m_temperatureOffset;
}

int CSensorA1000ERS::get_info(SensorInfo id, std::uint32_t argument) {
    const int value = CSensorA1000::get_info(id, argument);
    // The capability depends on the revision, so it is added to the base class's answer here and
    // appears only after calibrate_temperature has run.
    if (id == SensorInfo::Capabilities && m_temperatureSensor) {
        return value | SensorCaps::TemperatureSensor;
    }
    return value;
}

// ---- Update

std::uint32_t CSensorA1000ERS::update_sensor() {
    // Held over both the update and the dump, so no other thread changes the cache in between. The
    // dump takes the same lock again, which therefore has to allow nested locking by one thread.
    const Lock lock(m_lock);
    // Must be read before the base call, because a successful update clears the marks.
    const bool idle = m_needUpdate == 0;
    const std::uint32_t written = CSensorA1000::update_sensor();
    if (!idle) {
        dump_i2c_reg_cache(0x3000, 0x3FFE, "allregs");
    }
    return written;
}

std::uint32_t CSensorA1000ERS::write_groups() {
    const std::uint32_t written = CSensorA1000::write_groups();
    // The marks are still set at this point, as they are cleared after write_groups returns. Gain
    // marked alone skips the write; gain together with exposure, or exposure alone, makes it.
    if ((m_needUpdate & ~Update::Gain) != 0) {
        // Forced, since the cache may already show bit 14 from an earlier update and the write
        // would then be dropped.
        set_i2c_reg_cached(Reg::AnalogGain, kAfterUpdate, Force::Yes, kAfterUpdate);
    }
    return written;
}

void CSensorA1000ERS::update_operation_mode() {
    if (!m_chipFound) {
        return;
    }
    const bool lowLight = (m_advancedOptions & AdvancedOption::LowLight) != 0;
    set_i2c_reg_masked(Reg::AutoControl, lowLight ? kLowLight : 0, kLowLight);
    if (m_hdr.enable) {
        // The program has to be in place before the operation code selects HDR. The code itself is
        // then written with streaming off and given 200 ms before streaming resumes.
        switch_program(Program::Hdr);
        set_streaming(false);
        // Modes 0 to 6 index the table, so mode 2 gives 0x14. Mode 7 and above are outside it and
        // give 0x28.
        const int code = m_hdr.mode < std::size(kHdrCodes) ? kHdrCodes[m_hdr.mode] : kOtherHdrCode;
        set_i2c_reg_cached(OwnReg::OperationMode, code);
        m_services.wait_ms(kSettle_ms);
        set_streaming(true);
    } else {
        switch_program(Program::Linear);
        write_linear_operation();
    }
}

// Only the first revision has a program of each kind. The force stays on for the linear operation that follows.
void CSensorA1000ERS::switch_program(Program program) {
    if (m_loadedProgram == program) {
        return;
    }
    // Recorded before the revision is checked, so on later revisions the mark follows the
    // operation although nothing is loaded.
    m_loadedProgram = program;
    if (m_sequencerVariant != SequencerVariant::FirstRevision) {
        return;
    }
    set_streaming(false);
    m_services.wait_ms(kSettle_ms);
    set_force_write(true);
    load_program(program);
    m_services.wait_ms(kSettle_ms);
    set_streaming(true);
    m_services.wait_ms(kSettle_ms);
    // After a linear load the force is still on, and write_linear_operation turns it off. A switch
    // to linear must therefore be followed by that call, or every later write would be sent
    // regardless of the cache.
    if (program == Program::Hdr) {
        set_force_write(false);
    }
}

// Runs at each linear update_operation_mode, even when the program didn't change, so streaming
// pauses for at least 200 ms each time.
void CSensorA1000ERS::write_linear_operation() {
    set_streaming(false);
    set_i2c_reg_cached(OwnReg::OperationMode, kLinearOperation, Force::Yes, kOperationMask);
    m_services.wait_ms(kSettle_ms);
    set_force_write(false);
    set_streaming(true);
}

// ---- Properties

std::string CSensorA1000ERS::create_properties(bool unrecommendedClocks, bool color) {
    using namespace rows;
    using Entry = CameraEntry;
    using Aoi = CameraAoiEntry;
    constexpr int kWidth = kTraits.chip.width;
    // The window height starts at 964 - 4 = 960 rows, while the limit stays at the full 964. The
    // largest offsets are two less than the chip's size, 962 for the top.
    constexpr int kHeight = kTraits.chip.height;

    // The `when` conditions in the list below are evaluated as the list is built, so the entries
    // reflect the board and the trigger input at the time of this call.
    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    // clang-format off
    tailor(m_services, {
        //                                    value  min  max   step
        limits(Entry::OffsetAutoBlackLevel,  {0,     0,   1023, 1}),
        floatLimits(Entry::Offset_pc,        {0.0,   0.0, 100.0, 1.0}),
        deviceSpecificAutoControl(),
        floatLimits(Entry::Gain_dB,          {0.0,   0.0, 32.0, 0.1}),
        limits(Entry::Expose_us,             {20000, 10,  8000000, 1}),
        limits(Entry::LineDelay_clk,         {0,     0,   2000, 10}),
        limits(Aoi::W, {kWidth, 16, kWidth, 2}),
        limits(Aoi::H, {kHeight - 4, 6, kHeight, 2}),
        limits(Aoi::X, {0, 0, kWidth - 2, 2}),
        limits(Aoi::Y, {0, 0, kHeight - 2, 2}),
        modes({BinningMode::BinningH, BinningMode::BinningHV}),
        modes({ShutterMode::ElectronicRollingShutter}),
        advancedOptions({AdvancedOption::LowLight, AdvancedOption::EmbeddedImageInfo}),
        modes({TriggerMode::OnLowLevel, TriggerMode::OnHighLevel}).when(m_triggerInputAvailable),
        choices(Entry::TestMode, {{"Color field", 16}, {"Walking 1s", 21}, {"Fade to grey color test pattern", 22}}),
        pixelClocks({12000, 20000, 24000}),
        pixelClocks({27000}).when(m_services.is_xtype_board()),
        pixelClocks({32000, 40000}),
        value(Entry::PixelClock_KHz, 40000),
        unrecommendedPixelClocks({48000}),
        modes({FlashType::Standard}),
        modes({FlashType::VSync}).when(is_cmos_board()),
        modes({AdcMode::Companding}),
        digoutTriggerSources().when(can_trigger_from_digout()),
    });
    // clang-format on
    return {};
}

}  // namespace ox
