/*
 * Programs the serially driven front end through a chip model that this class owns, and supplies
 * the board's steps to the base class. Bring-up creates the model and loads the edge positions of
 * the CCD, then start_ccd sets the starting values, runs one full update and starts the chip.
 * Later updates send gain and offset straight to the model, while a timing update first settles
 * the clock and then sends the edges and drives for it. The model talks back through spi_write and
 * afe_log, so the two objects call each other. The edge tables are indexed by clock, so the clock
 * must be brought into range before a row is chosen.
 */
#include "cam_drv_ox/ccd/SensorCCDAfe.h"

#include <algorithm>
#include <cstdarg>

#include "cam_drv_ox/PropertyRows.h"
#include "cam_drv_ox/ccd/CcdTables.h"
#include "foundation/AutoArrayPtr.h"

namespace ox {
namespace {

// With fractionalExposure on, the base hands exposureLog a double, which its first %lf needs. As
// oldFpgaRules is off, the full flush and the binning control are written whatever the FPGA
// version, and as overrideTable is off, timing parameter 10 does not change the line blocks.
constexpr CcdStyle kStyle = {
    .origin = "ox::CSensorCCDAfe::update_timing_par",
    .verboseLogs = true,
    .fractionalExposure = true,
    .overrideTable = false,
    .oldFpgaRules = false,
    .fastCenterTail = false,
    .dummyReadoutLine = true,
    .logsHeaderLength = true,
    .exposureLog = "CCD: int=%lf exp_line=%d exp_remain_us=%d htime=%lf exp_clks=%d min_clks=%d\n",
    .unknownTriggerLog = "%s: unknown TRIG_MODE = %d\n",
    .overflowLog = "%s: CCD timing ram overflow\n",
    .clockOrigin = "ox::CSensorCCDAfe::set_clock",
    .clockLog = "%s: Set clock speed (%d kHz)\n",
    .unknownClockLog = "%s: WARNING: Unrecognized clock speed(%d kHz)\n",
    .unknownClockLevel = SensorLogLevel::Warning,
    .changedClockLog = "%s: update set_clk clk=%d hs=%d\n",
    .initOrigin = "ox::CSensorCCDAfe::sensor_init",
    .illegalTypeLog = "CSensorCCDAfe::init: illegal m_valItype!\n\n",
};

using EdgeTable = CSensorCCDAfe::EdgeTable;

// By type index, then by clock index.
constexpr std::array<EdgeTable, 5> kEdgeDefaults = {{
    {{{26, 47, 0, 8, 0, 20, 0, 8},
      {26, 47, 0, 8, 0, 20, 0, 8},
      {26, 47, 0, 8, 0, 20, 0, 5},
      {22, 47, 0, 8, 0, 22, 0, 1},
      {22, 47, 0, 10, 0, 22, 0, 18}}},
    {{{33, 12, 0, 19, 0, 20, 0, 12},
      {30, 10, 0, 15, 0, 20, 0, 8},
      {22, 5, 0, 10, 0, 20, 0, 1},
      {22, 47, 0, 10, 0, 20, 0, 3},
      {22, 47, 0, 10, 0, 20, 0, 16}}},
    {{{28, 6, 0, 8, 0, 20, 0, 8},
      {26, 5, 0, 8, 0, 22, 0, 8},
      {22, 2, 0, 8, 0, 22, 0, 5},
      {22, 47, 0, 8, 0, 22, 0, 1},
      {22, 47, 0, 8, 0, 22, 0, 18}}},
    {{{33, 6, 0, 7, 0, 20, 0, 12},
      {27, 3, 0, 7, 0, 20, 0, 8},
      {22, 2, 0, 10, 0, 22, 0, 1},
      {22, 47, 0, 10, 0, 22, 0, 3},
      {22, 47, 0, 10, 0, 22, 0, 16}}},
    {{{26, 9, 0, 9, 0, 20, 0, 12},
      {26, 5, 0, 9, 0, 22, 0, 8},
      {23, 3, 0, 10, 0, 22, 0, 1},
      {23, 3, 0, 10, 0, 22, 0, 3},
      {23, 0, 0, 10, 0, 22, 0, 16}}},
}};

// The same strengths serve every clock index; the user's drives replace them only while the user
// timing is enabled.
constexpr CSensorCCDAfe::DriveTable kDrives = {{{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}};

// Count is 7 although a row has 8 values, so loops up to Count leave the last value alone. RgRise
// and RgFall, and likewise H1Rise and H1Fall, must stay neighbours because each pair is published
// as one span of two.
struct Edge {
    enum : std::size_t { Sr = 0, Sv = 1, RgRise = 2, RgFall = 3, H1Rise = 4, H1Fall = 5, Dout = 6, Count = 7 };
};

// The timing parameters that carry the user's front-end settings.
struct UserTiming {
    // These indices stay below 10, where the base class begins to use the same parameter array for
    // its override table.
    enum : std::size_t { Enable = 0, Dout = 1, FirstEdge = 2, H1234Drive = 8, RgDrive = 9 };
};

// Limits the user's edges and is also the upper bound of the published properties. Their lower
// bound of -1 is the value that selects the default edge.
constexpr int kMaxEdge = 47;
constexpr int kTopClock_kHz = 40000;
constexpr int kCapabilities = 501;
constexpr int kTransferFormats = TransferFormat::Mono8 | TransferFormat::Mono10;
constexpr std::uint32_t kAutomaticOffsetMode = 2;
// What the CCD runs with until the first request programs it.
constexpr int kStartExpose_us = 5000;
constexpr int kStartClock_kHz = 20000;

}  // namespace

CSensorCCDAfe::CSensorCCDAfe(CSensorInterface* services) : CSensorCCDBase(services, kStyle) {}

std::span<const CcdType> CSensorCCDAfe::ccd_types() const {
    return kAfeCcdTypes;
}

int CSensorCCDAfe::get_info(SensorInfo id, std::uint32_t argument) {
    switch (id) {
        case SensorInfo::Type:
        case SensorInfo::IsCcd:
            return 1;
        case SensorInfo::Capabilities:
            return kCapabilities;
        case SensorInfo::TransferFormats:
            return kTransferFormats;
        default:
            return CSensorCCDBase::get_info(id, argument);
    }
}

// ---- The serial link

std::uint32_t CSensorCCDAfe::spi_write(std::uint32_t word) {
    // The low byte of the word is the register and the next byte its value; higher bits are
    // dropped. The word 0x1234 writes 0x12 to register 0x34.
    return static_cast<std::uint32_t>(
        m_services.i2c_write_reg8(FpgaDevice::AnalogFrontEnd, word & 0xFF, (word >> 8) & 0xFF));
}

// Formats into a buffer that doubles until the text and its terminator fit. A text of 300
// characters fails at 256 and fits at 512; one of exactly 256 also needs the second round.
void CSensorCCDAfe::afe_log(std::uint32_t level, const char* format, ...) {
    std::size_t size = 256;
    for (;;) {
        AutoArrayPtr<char> buffer(size);
        std::va_list arguments;
        // vsnprintf uses the argument list up, so every round has to start it anew.
        va_start(arguments, format);
        const int length = std::vsnprintf(buffer.get(), size, format, arguments);
        va_end(arguments);
        if (length < 0) {
            return;
        }
        if (static_cast<std::size_t>(length) < size) {
            // The finished text goes through "%s", so a percent sign in it is not taken as a
            // format again.
            m_services.log_message(static_cast<SensorLogLevel>(level), "%s", buffer.get());
            return;
        }
        size *= 2;
    }
}

// ---- Bringing the CCD up

int CSensorCCDAfe::prepare_type() {
    m_valItype = static_cast<std::uint32_t>(ccd_type()->code);
    // The model is made at the first identification and kept through later ones, so the flag for
    // the 1600 CCD is fixed at that moment.
    if (m_pAfe == nullptr) {
        m_pAfe = std::make_unique<CAd9847>(this, ccd_type()->code == CcdCode::Ccd1600);
    }
    m_adDefaults = kEdgeDefaults[static_cast<std::size_t>(m_ccdTypeIndex)];
    m_position = &m_adDefaults;
    // Copying the whole table also fills the eighth value of each row, which apply_ad_parameters
    // does not touch.
    m_adEffective = m_adDefaults;
    m_ad_driver = &kDrives;
    return 0;
}

// The setters come first because the first program is built from what they store. The window
// covers the CCD without the 8 border columns and rows that the base adds to the sensor size.
void CSensorCCDAfe::start_ccd() {
    SensorWindow window{0, 0, m_ccdWidth, m_ccdHeight};
    set_window(window);
    set_expose(kStartExpose_us);
    set_trigger(TriggerMode::Continuous);
    set_frame_delay(0);
    set_clock(kStartClock_kHz);
    set_test_mode(TestMode::Off);
    set_flash_mode(FlashMode::Off);
    set_gain(0.0);
    // Flags every group, so that the first update does not depend on which setters found a change.
    m_needUpdate = Update::All;
    update_sensor();
    m_pAfe->init_chip();
}

// ---- Updates

std::uint32_t CSensorCCDAfe::update_sensor() {
    const Lock lock(m_lock);
    update_digout();
    constexpr UpdateGroup<CSensorCCDAfe> kGroups[] = {
        {Update::Timing, &CSensorCCDAfe::update_timing_and_chip},
        {Update::Gain, &CSensorCCDAfe::update_gain},
        {Update::Offset, &CSensorCCDAfe::update_offset},
        {Update::ChannelGains, &CSensorCCDAfe::update_channel_gains},
        {Update::BitDepth, &CSensorCCDAfe::update_fpga_mode_bit7},
        {Update::Lut, &CSensorCCDAfe::update_lut_params},
    };
    return run_ccd_groups(kGroups, "%s: Unhandled update bits=0x%08x\n", "ox::CSensorCCDAfe::update_sensor");
}

// A new pixel clock needs the chip started again.
void CSensorCCDAfe::update_timing_and_chip() {
    update_timing();
    // The clock bit is read after the build, so it must still stand in m_needUpdate while this
    // group runs.
    if ((m_needUpdate & Update::Clock) != 0 && m_pAfe != nullptr) {
        m_pAfe->init_chip();
    }
}

void CSensorCCDAfe::update_gain() {
    if (m_pAfe != nullptr) {
        m_pAfe->set_gain(m_valIgain);
        m_pAfe->update_chip();
    }
}

void CSensorCCDAfe::update_offset() {
    // There is no model before the CCD is identified, and the offset then stays a stored value.
    if (m_pAfe == nullptr) {
        return;
    }
    // Only the manual branch passes an offset value, after the mode has been chosen. One
    // update_chip call then serves both branches.
    if (m_valIoffset == kAutomaticOffset) {
        debug("switch on aoc\n");
        m_pAfe->set_offset_mode(kAutomaticOffsetMode);
    } else {
        debug("switch off aoc\n");
        m_pAfe->set_offset_mode(CAdCcdAfe::kManualOffset);
        m_pAfe->set_offset(static_cast<double>(m_valIoffset));
    }
    m_pAfe->update_chip();
}

// ---- The front end's timing

int CSensorCCDAfe::clockspeed_to_index() {
    // Changes the stored clock itself, so everything later in the build uses the lowered value:
    // 48000 kHz becomes 40000 and row 0.
    if (m_valIclock > kTopClock_kHz) {
        m_valIclock = kTopClock_kHz;
    }
    switch (m_valIclock) {
        case 12000:
        case 20000:
        case 24000:
        case 32000:
        case 33000:
        case 40000:
            return clock_index();
        default:
            // A clock without a case here is reported but still gets a row. 10000 kHz, which
            // set_clock accepts, is logged and uses row 4 like 12000.
            m_services.log_message(SensorLogLevel::Error, "**Error %s: Wrong m_valIclock %i \n",
                                   "ox::CSensorCCDAfe::clockspeed_to_index", m_valIclock);
            return clock_index();
    }
}

// The exposure is reckoned at the clock that the chip will run at.
void CSensorCCDAfe::prepare_clock() {
    // Called only for the lowering of the stored clock; the row is looked up again when the edges
    // are sent.
    clockspeed_to_index();
}

int CSensorCCDAfe::apply_ad_parameters() {
    const auto row = static_cast<std::size_t>(clockspeed_to_index());
    for (std::size_t k = 0; k < Edge::Count; ++k) {
        // DOUT comes from parameter 1 and the other six edges from parameters 2 to 7, in the order
        // of Edge.
        const int user = m_timingPars[k == Edge::Dout ? UserTiming::Dout : UserTiming::FirstEdge + k];
        // A negative parameter keeps the default of this clock, and a larger one is held at 47: -1
        // gives the default and 60 gives 47.
        m_adEffective[row][k] = user < 0 ? m_adDefaults[row][k] : std::min(user, kMaxEdge);
    }
    // The effective row has been filled by now, but without the enable parameter the defaults and
    // the standard drives are sent.
    if (m_timingPars[UserTiming::Enable] == 0) {
        m_position = &m_adDefaults;
        return set_ad_parameter(&m_adDefaults[row], &(*m_ad_driver)[row]);
    }
    m_position = &m_adEffective;
    // DriveRow holds the RG drive first, while the parameters have it last: parameter 9 goes
    // before parameter 8.
    const DriveRow drives = {m_timingPars[UserTiming::RgDrive], m_timingPars[UserTiming::H1234Drive]};
    return set_ad_parameter(&m_adEffective[row], &drives);
}

// Hands all positions and drives to the model and then calls update_chip once, whose result is
// returned. A missing row or model gives -1.
int CSensorCCDAfe::set_ad_parameter(const EdgeRow* edges, const DriveRow* drives) {
    constexpr const char* kOrigin = "ox::CSensorCCDAfe::set_ad_parameter";
    if (edges == nullptr || drives == nullptr || m_pAfe == nullptr) {
        m_services.log_message(SensorLogLevel::Error, "**Error %s invalid param\n", kOrigin);
        return -1;
    }
    const EdgeRow& e = *edges;
    debug("%s: \n", kOrigin);
    m_services.log_message(
        SensorLogLevel::Detail, "%s: sr %i sv %i rg_rise %i rg_fall %i h1_rise %i h1_fall %i dout %i\n", kOrigin,
        e[Edge::Sr], e[Edge::Sv], e[Edge::RgRise], e[Edge::RgFall], e[Edge::H1Rise], e[Edge::H1Fall], e[Edge::Dout]);
    const auto u = [](int value) { return static_cast<std::uint32_t>(value); };
    m_pAfe->set_sr_pos(u(e[Edge::Sr]));
    m_pAfe->set_sv_pos(u(e[Edge::Sv]));
    m_pAfe->set_rg_pos(u(e[Edge::RgRise]), u(e[Edge::RgFall]));
    m_pAfe->set_h1_pos(u(e[Edge::H1Rise]), u(e[Edge::H1Fall]));
    m_pAfe->set_dout_pos(u(e[Edge::Dout]));
    m_pAfe->set_rg_drv(u((*drives)[0]));
    m_pAfe->set_h1234_drv(u((*drives)[1]));
    return static_cast<int>(m_pAfe->update_chip());
}

void CSensorCCDAfe::program_front_end() {
    clockspeed_to_index();
    if (m_position == nullptr || m_ad_driver == nullptr || m_pAfe == nullptr) {
        m_services.log_message(SensorLogLevel::Error, "Error set ad parameter m_position %p AND m_ad_driver %p\n",
                               static_cast<const void*>(m_position), static_cast<const void*>(m_ad_driver));
        return;
    }
    apply_ad_parameters();
    // The chip is started after the edges have been handed over, so it starts with the positions
    // for this clock.
    m_pAfe->init_chip();
    // The published values are the defaults of the clock, even while the user's own edges are in
    // use.
    const EdgeRow& row = m_adDefaults[static_cast<std::size_t>(clockspeed_to_index())];
    const auto publish = [this](CameraEntry entry, std::span<const int> values) {
        if (values.size() == 1) {
            m_services.setPropI("", entryName(entry), values[0], -1, kMaxEdge, 1);
        } else {
            m_services.setPropI("", entryName(entry), values, -1, kMaxEdge, 1);
        }
    };
    publish(CameraEntry::SensorAdcDelay, std::span(&row[Edge::Dout], 1));
    publish(CameraEntry::SensorSrDelay, std::span(&row[Edge::Sr], 1));
    publish(CameraEntry::SensorSvDelay, std::span(&row[Edge::Sv], 1));
    publish(CameraEntry::SensorRgDelay, std::span(&row[Edge::RgRise], 2));
    publish(CameraEntry::SensorHxDelay, std::span(&row[Edge::H1Rise], 2));
}

// ---- Properties

std::string CSensorCCDAfe::create_properties(bool unrecommendedClocks, bool color) {
    // Nothing to offer before the CCD has been identified, as on the other boards.
    if (ccd_type() == nullptr) {
        return {};
    }
    create_offset_auto_black_speed_property(unrecommendedClocks, color);
    const int code = ccd_type()->code;
    addCcdLimits(m_services, {.fullWidth = m_sensorWidth,
                              .fullHeight = m_sensorHeight,
                              .minGain_dB = -9.0,
                              .minOffset_pc = 0.0,
                              .pinsBlackLevel = true});
    using namespace rows;
    addCcdChoices(m_services, {.color = color,
                               .allBinnings = code == CcdCode::Ccd1600 || code == CcdCode::Ccd1360,
                               .digoutTrigger = can_trigger_from_digout(),
                               .plainBoard = false});
    using enum CcdCode::Code;
    // The boards here are told apart by CCD code, not by variant. The 640 CCD without fast skip is
    // missing from the list because it gets these clocks only as unrecommended ones, and only on
    // request.
    const bool fastClocks = code == Ccd1024 || code == Ccd1600 || code == Ccd640FastSkip || code == Ccd1360;
    tailor(m_services,
           {
               unrecommendedPixelClocks({32000, 40000}).when(code == Ccd640 && unrecommendedClocks),
               pixelClocks({32000, 40000}).when(fastClocks),
               modes({SensorTimingMode::FastLineSkip}).when(code == Ccd640FastSkip),
               value(CameraEntry::PixelClock_KHz, 32000).when(code == Ccd1360),
               unrecommendedPixelClocks({48000}).when(code == Ccd1024 || code == Ccd1600 || code == Ccd1360),
           });
    return calibrationDescription(m_services);
}

}  // namespace ox
