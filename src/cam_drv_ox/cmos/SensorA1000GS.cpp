/*
 * Brings up one global-shutter chip and describes its camera properties. The base class's start-up
 * calls start_chip once the chip is identified; it wakes the chip, sorts the revision it reads
 * into known and unknown, and loads the sequencer program and fixed registers for the known ones.
 * That load runs with forced writes, because its lists repeat values that the register cache would
 * otherwise hold back. Afterwards the control word is read back, extended by the trigger pin and
 * written again before streaming starts.
 */
#include "cam_drv_ox/cmos/SensorA1000GS.h"

#include "cam_drv_ox/PropertyRows.h"

namespace ox {
namespace {

constexpr std::uint16_t kChipVersion = 0x2401;
constexpr std::uint16_t kVersions[] = {kChipVersion};

constexpr A1000Traits kTraits = {
    .chip = a1000Chip("CSensorA1000GS", 960, kVersions, false,
                      CmosLogTexts{
                          .identity = "%s: A1000GS_DEVID=0x%04x \n",
                          .notFound = "%s: A1000GS NOT found (%d,0x%04x).\n",
                          .windowAsked = "%s: l %i x %i t %i y %i  wi %i w %i he %i h %i\n",
                          .windowAdjusted = "%s: l %i x %i t %i y %i  wi %i w %i he %i h %i\n",
                      }),
    .shutterWidthLog = "%s: A1000GS_SHUTTER_WIDTH %i %i (res %i)\n",
    .gainLog = "%s: gain_factor %f m_valIgain %f\n",
    .windowAgainLog = "%s: m_valItop %i m_valIleft %i height %i width %i \n",
    .automaticOffsetLog = "%s: set automatic blacklevel calibration on\n",
    .minExposureRows = 0,
    .announcesBinningBorder = true,
    .embeddedRowsMask = 0xFFFF,
    .fixedFlashControl = 1,
    .autoGainOffset_dB = 0.0,
    .hasHdrAutoControlSettings = false,
    .lowerExposureLimitWins = false,
    .autoGainBits = 0x1A,
    .autoControlMask = 0xFF9F,
};

// Reg::Control
constexpr int kStandby = 0x00D8;
constexpr int kWaking = 0x00DD;
// Differs from kWaking in bit 0 alone, and from kStandby in bit 2 alone.
constexpr int kStarting = 0x00DC;
constexpr int kTriggerPin = 0x0020;
constexpr int kResetControl = 0x0100;
constexpr int kProgramRun = 0xC000;
constexpr unsigned kSettle_ms = 200;

constexpr std::uint16_t kProgramStart[] = {0x3227, 0x0101, 0x0F25, 0x0808, 0x0227, 0x0101, 0x0837, 0x2700};
constexpr std::uint16_t kProgramEnd[] = {0x3DFF, 0x3D2A, 0x2708, 0x3F2C};
constexpr auto kProgram = sequencerProgram<137>(kProgramStart, kProgramEnd);

}  // namespace

CSensorA1000GS::CSensorA1000GS(CSensorInterface* services) : CSensorA1000(services, kTraits) {}

void CSensorA1000GS::dump_i2c_reg_cache(std::uint32_t first, std::uint32_t last, const std::string& suffix) {
    // Filling in `readBack` makes the dump ask the chip for each register. From 0x3000 to 0x3FFE
    // in steps of 2 that is 2048 reads, all made while the sensor's lock is held.
    write_register_dump({.fileName = "mt9m021_reg_" + suffix + ".txt", .readBack = RegisterRange{first, last, 2}});
}

// The order is wake, settle, read the revision, load the program, start, add the trigger pin,
// stream. The revision must be known before the load, since it decides whether there is one.
void CSensorA1000GS::start_chip() {
    set_i2c_reg_cached(Reg::Control, kWaking);
    m_services.wait_ms(kSettle_ms);
    const std::optional<std::uint8_t> revision = read_revision();
    read_fuse_id("%s: A1000GS_FUSEID=0x%04x,0x%04x,0x%04x,0x%04x\n");
    set_i2c_reg_cached(Reg::DataFormat, 0x9000);

    // The messages below name sensor_init, the operation that calls this method, and not
    // start_chip.
    const std::string name = origin("sensor_init");
    // Stays None when no revision could be read. In that case, as with an unknown revision, the
    // program and the fixed registers are skipped and the start goes on.
    m_revision = Revision::None;
    if (revision) {
        // Three register values count as the first revision: 0, 1 and 0x21. The distinction from
        // 0x22 shows in the message, while the load below treats both alike.
        if (*revision == 0 || *revision == 1 || *revision == 0x21) {
            m_revision = Revision::First;
            debug("%s: MT9M021 found Revision 1\n", name.c_str());
        } else if (*revision == 0x22) {
            m_revision = Revision::Second;
            debug("%s: MT9M021 found Revision 2\n", name.c_str());
        } else {
            m_revision = Revision::Unknown;
            debug("%s: MT9M021 found unknown Revision register=%d\n", name.c_str(), *revision);
        }
    }
    if (m_revision == Revision::First || m_revision == Revision::Second) {
        // Without the force, the repeated Control words and the register values listed twice would
        // match the cache and never be sent.
        set_force_write(true);
        load_sequencer();
        write_fixed_registers();
        set_force_write(false);
    }

    set_i2c_reg_cached(Reg::Control, kStarting);
    std::uint32_t control = 0;
    // Takes the word from the chip and not from the cache, so bits that the chip itself reports
    // are kept. If it answers 0x00DC, the word written back is 0x00DC | 0x0020 = 0x00FC.
    read_i2c_reg(Reg::Control, control);
    const int pinned = static_cast<int>(control) | kTriggerPin;
    set_i2c_reg_cached(Reg::Control, pinned, Force::Yes);
    set_i2c_reg_cached(Reg::ResetControl, kResetControl, Force::Yes);
    // Gets the word just written, including the trigger pin bit.
    check_trigger_input(static_cast<std::uint16_t>(pinned));

    write_standard_footer_template();
    write_start_lut();
    write_fpga_byte(FpgaAddress::ClockPhase, 2);
    set_i2c_reg_cached(Reg::AnalogGain, 0x4080);
    set_streaming(true);
    set_i2c_reg_cached(Reg::EmbeddedRows, 0x1802);
    write_monochrome_bit();
}

// Relies on the caller having turned forced writes on. Control is put to standby first, then the
// program goes in, and kProgramRun is written to the sequencer's address register once the program
// is complete.
void CSensorA1000GS::load_sequencer() {
    set_i2c_reg_cached(Reg::Control, kStandby);
    write_sequencer(kProgram);
    // The last two entries repeat the same Control word. Each is a separate transfer under force,
    // so they must not be merged as duplicates.
    set_i2c_regs({{Reg::Control, kStandby},
                  {Reg::SequencerAddress, kProgramRun},
                  {Reg::Control, kStandby},
                  {Reg::Control, kStandby}});
}

void CSensorA1000GS::write_fixed_registers() {
    // Written in list order. 0x3ED8 and 0x3044 occur twice with the same value, and under the
    // caller's force both occurrences are sent.
    set_i2c_regs({
        {0x307A, 0x0000},
        {0x30EA, 0x0C00},
        {0x3044, 0x0404},
        {0x301E, 0x012C},
        {0x3064, 0x1982},
        {0x3180, 0x8000},
        {0x3EE2, 0xA4EB},
        {0x30D4, 0xE007},
        {0x3EE0, 0x077C},
        {0x3014, 0x0380},
        {0x3ED6, 0x00FD},
        {0x3ED8, 0x0FFF},
        {0x3EDC, 0xF87A},
        {0x3EDA, 0x0003},
        {0x3ED8, 0x0FFF},
        {0x3EDE, 0xE075},
        {0x3044, 0x0404},
        {0x3EE4, 0xD208},
    });
}

// ---- Properties

std::string CSensorA1000GS::create_properties(bool unrecommendedClocks, bool color) {
    using namespace rows;
    using Entry = CameraEntry;
    using Aoi = CameraAoiEntry;
    constexpr int kWidth = kTraits.chip.width;
    // The window starts at the full 960 rows, and the top offset goes up to 958, which leaves two
    // rows.
    constexpr int kHeight = kTraits.chip.height;

    // The `when` conditions below are evaluated while the list is built, so they reflect the board
    // and the trigger input at this call.
    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    // clang-format off
    tailor(m_services, {
        //                                    value  min  max   step
        limits(Entry::OffsetAutoBlackLevel,  {0,     0,   1023, 1}),
        floatLimits(Entry::Offset_pc,        {0.0,   0.0, 100.0, 1.0}),
        deviceSpecificAutoControl(),
        floatLimits(Entry::Gain_dB,          {0.0,   0.0, 32.0, 0.1}),
        limits(Entry::Expose_us,             {20000, 10,  4000000, 1}),
        limits(Entry::LineDelay_clk,         {0,     0,   2000, 10}),
        limits(Aoi::W, {kWidth, 16, kWidth, 2}),
        limits(Aoi::H, {kHeight, 6, kHeight, 2}),
        limits(Aoi::X, {0, 0, kWidth - 2, 2}),
        limits(Aoi::Y, {0, 0, kHeight - 2, 2}),
        modes({BinningMode::BinningH, BinningMode::BinningHV}),
        modes({ShutterMode::FrameShutter}),
        modes({ExposeMode::Overlapped}),
        advancedOptions({AdvancedOption::EmbeddedImageInfo}),
        value(Entry::ExposeMode, static_cast<int>(ExposeMode::Overlapped)),
        modes({TriggerMode::OnLowLevel, TriggerMode::OnHighLevel}).when(m_triggerInputAvailable),
        choices(Entry::TestMode, {{"Color field", 16}, {"Walking 1s", 21}, {"Fade to grey color test pattern", 22}}),
        pixelClocks({12000, 20000, 24000}),
        pixelClocks({27000}).when(m_services.is_xtype_board()),
        pixelClocks({32000, 40000}),
        value(Entry::PixelClock_KHz, 40000),
        unrecommendedPixelClocks({48000}),
        modes({FlashType::Standard}),
        modes({AdcMode::Companding}),
        digoutTriggerSources().when(can_trigger_from_digout()),
    });
    // clang-format on
    return {};
}

}  // namespace ox
