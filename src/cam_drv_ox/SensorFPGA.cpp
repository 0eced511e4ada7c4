/*
 * Loads the FPGA with its configuration, can test the board's RAM beforehand, and keeps the
 * control register and the timing table in step with copies held in memory. The copies save
 * transfers: a register or table word goes out only when it differs from what the FPGA is known to
 * hold, or when that is unknown. Timing words are first staged by ccdlrf_add, then
 * run_timing_program sends the differences and sets the Run bit. Loading a configuration
 * invalidates the copies, so bring_up_fpga has to come before any programming. Of the methods
 * here, get_info, stop and start take m_lock themselves; the others that touch this state leave
 * that to their caller.
 */
#include "cam_drv_ox/SensorFPGA.h"

#include <algorithm>
#include <fstream>

#include "cam_drv_ox/BitFiles.h"
#include "foundation/Error.h"

namespace ox {
namespace {

constexpr std::size_t kMaxBitFileSize = 0x100000;

// Bits 5 to 7 of FpgaDevice::HardwareInfo tell which RAM is fitted.
constexpr std::uint8_t kRamInfoMask = 0xE0;
// Compared after masking: 0x35 gives 0x20 and counts as fitted, 0x45 gives 0x40 and does not.
constexpr std::uint8_t kPlainBoardRam = 0x20;

constexpr std::uint8_t kRamTestCommands[] = {3, 8};
// All four bits must be set: 0x70 is still running, while 0x71 ends the wait through
// kRamTestStopped.
constexpr std::uint8_t kRamTestFinished = 0xF0;
constexpr std::uint8_t kRamTestStopped = 0x01;
// With the interval below, the test gets about 10 seconds before it counts as timed out.
constexpr int kRamTestPolls = 100;
constexpr unsigned kRamTestPollInterval_ms = 100;

// Relies on the real types being contiguous in the enumeration, from Ccd up to just before
// FT_LAST. It also guards the index into kBuiltInBitFiles.
constexpr bool isConfiguration(FpgaType type) {
    return type >= FpgaType::Ccd && type < FpgaType::FT_LAST;
}

}  // namespace

int CSensorFPGA::get_info(SensorInfo id, std::uint32_t argument) {
    const Lock lock(m_lock);
    switch (id) {
        case SensorInfo::RamTestResult:
            return m_ramTestResult;
        case SensorInfo::FpgaVersion:
            // The version byte is read as signed, so 0xFF is reported as -1.
            return static_cast<std::int8_t>(m_fpgaVersion);
        case SensorInfo::SensorWidth:
            return m_sensorWidth;
        case SensorInfo::SensorHeight:
            return m_sensorHeight;
        case SensorInfo::TransferFormats:
            return TransferFormat::Mono8 | (can_use_optional_ram() ? TransferFormat::Mono10 : 0);
        default:
            return CSensor::get_info(id, argument);
    }
}

// ---- Configuration

void CSensorFPGA::bring_up_fpga(FpgaType type) {
    // The test loads a configuration of its own, so it must run before the real one is loaded.
    if (m_initMode == kInitModeRamTest) {
        ram_test();
    }
    load_fpga(type);
    // A fresh configuration has forgotten both.
    m_lrfShadow.fill(kUnknownWord);
    // A shadow of zero needs no resending. Any other value is marked unsent, so the next
    // set_ctrl_bits writes it even if no bit changes.
    m_ctrlUnsent = m_ctrlShadow != 0;
}

// A real type chosen by the user overrides the argument; Automatic is resolved from the board,
// testing for CMOS before X-type.
void CSensorFPGA::load_fpga(FpgaType type) {
    constexpr const char* kOrigin = "CSensorFPGA::load_fpga";
    const bool chosenByUser = isConfiguration(m_fpgaChoice);
    if (chosenByUser) {
        type = m_fpgaChoice;
    } else if (type == FpgaType::Automatic) {
        type = is_cmos_board() ? FpgaType::Cmos : m_services.is_xtype_board() ? FpgaType::CcdX : FpgaType::Ccd;
    }
    if (!isConfiguration(type)) {
        throw EInternalError("fpga type has not been initialised!");
    }

    const auto logCustom = [&](const char* name, std::size_t size) {
        m_services.log_message(SensorLogLevel::Important, "%s: Using custom FPGA-file '%s', size: %d bytes\n", kOrigin,
                               name, static_cast<int>(size));
    };
    // Order of preference: a file on disk with the built-in's name, then the custom file, then the
    // built-in data. An unreadable or empty file just falls through to the next.
    const BitFile& builtIn = kBuiltInBitFiles[static_cast<int>(type)];
    std::vector<std::uint8_t> file = read_bitfile(builtIn.name);
    if (!file.empty()) {
        m_services.log_message(
            SensorLogLevel::Important,
            "%s(_DEBUG): Using FPGA-file '%s', size: %d bytes selected by the user via 'CustomFPGAFileSelector' "
            "property.\n",
            kOrigin, builtIn.name, static_cast<int>(file.size()));
    } else if (!m_customFpgaFile.empty()) {
        file = read_bitfile(m_customFpgaFile);
        if (!file.empty()) {
            logCustom(m_customFpgaFile.c_str(), file.size());
        }
    }
    if (file.empty() && chosenByUser) {
        logCustom(builtIn.name, builtIn.size);
    }

    m_services.fpga_load(file.empty() ? builtInBitFile(type) : std::span<const std::uint8_t>(file), 0);
    read_fpga_device(FpgaDevice::HardwareInfo);  // throws if the camera went away meanwhile
}

// Returns an empty vector for a missing file, an empty one or a lack of memory, so callers need a
// single check. Reads no more than kMaxBitFileSize bytes.
std::vector<std::uint8_t> CSensorFPGA::read_bitfile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        m_services.log_message(SensorLogLevel::Warning, "oxusb fpga file %s not found\n", path.c_str());
        return {};
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(kMaxBitFileSize);
    } catch (const std::bad_alloc&) {
        m_services.log_message(SensorLogLevel::Error, "oxusb load fpga no mem\n");
        return {};
    }
    file.read(reinterpret_cast<char*>(bytes.data()), kMaxBitFileSize);
    // The buffer was sized for the largest file; gcount cuts it to what was really read.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    debug("read %d bytes from bitfile %s\n", static_cast<int>(bytes.size()), path.c_str());
    return bytes;
}

// Leaves its outcome in m_ramTestResult: a RamTestFailure code, or the content of the error
// register once the test has ended. Failures found here do not keep bring_up_fpga from loading the
// real configuration.
void CSensorFPGA::ram_test() {
    const bool plainBoard = !m_services.is_xtype_board() && !is_cmos_board();
    const char* name = plainBoard ? kPlainBoardRamTestFile : kOtherBoardRamTestFile;
    const std::vector<std::uint8_t> file = read_bitfile(name);
    if (file.empty()) {
        m_ramTestResult = RamTestFailure::FileMissing;
        m_services.log_message(SensorLogLevel::Error, "CSensorFPGA::ram_test: ERROR!!! %s not found .\n", name);
        return;
    }
    debug("CSensorFPGA::CSensorFPGA: Use FPGA-File %s size=%d\n", name, static_cast<int>(file.size()));
    m_services.fpga_load(file, 0);

    // Only the plain boards come with and without RAM.
    const std::uint8_t hardwareInfo = read_fpga_device(FpgaDevice::HardwareInfo);
    if (plainBoard && (hardwareInfo & kRamInfoMask) != kPlainBoardRam) {
        debug("CSensorFPGA::ram_test: No RAM! ( HWInfo: 0x%x\n", hardwareInfo);
        m_ramTestResult = RamTestFailure::NoRam;
        return;
    }

    debug("CSensorFPGA::ram_test: Start ...\n");
    for (const std::uint8_t command : kRamTestCommands) {
        m_services.i2c_write_byte(FpgaDevice::Command, command);
    }
    std::uint8_t status = 0;
    int polls = 0;
    for (; polls < kRamTestPolls; ++polls) {
        status = read_fpga_device(FpgaDevice::RamTestStatus);
        if ((status & kRamTestFinished) == kRamTestFinished || (status & kRamTestStopped) != 0) {
            break;
        }
        m_services.wait_ms(kRamTestPollInterval_ms);
    }
    // Only an exhausted loop leaves polls at 100; a test that ends on the last poll leaves 99 and
    // still has its errors read.
    m_ramTestResult =
        polls == kRamTestPolls ? int{RamTestFailure::Timeout} : read_fpga_device(FpgaDevice::RamTestErrors);
    debug("CSensorFPGA::ram_test: End ( %i errors %i loops status: 0x%x)\n", m_ramTestResult, polls, status);
}

// ---- Control register

int CSensorFPGA::stop() {
    const Lock lock(m_lock);
    return set_ctrl_bits(FpgaControl::Run, 0);
}

int CSensorFPGA::start() {
    const Lock lock(m_lock);
    return set_ctrl_bits(FpgaControl::Run, FpgaControl::Run);
}

// Replaces the bits in mask and keeps the rest: shadow 0101, mask 0100 and value 0 give 0001.
// Returns 0 when there is nothing to send, else the result of the transfer. The shadow takes the
// wanted value before the write, so after a failure the next call sends it again, whatever bits
// that call concerns.
int CSensorFPGA::set_ctrl_bits(std::uint8_t mask, std::uint8_t value) {
    const auto wanted = static_cast<std::uint8_t>((m_ctrlShadow & ~mask) | (value & mask));
    if (wanted == m_ctrlShadow && !m_ctrlUnsent) {
        return 0;
    }
    m_ctrlShadow = wanted;
    return write_ctrl_register();
}

int CSensorFPGA::write_ctrl_register() {
    m_ctrlUnsent = true;  // stays so if the transfer throws
    const int result = m_services.i2c_write_byte(FpgaDevice::Control, m_ctrlShadow);
    m_ctrlUnsent = result < 0;
    return result;
}

void CSensorFPGA::write_fpga_test_pattern() {
    // Any other test mode leaves this at zero, which switches both patterns off.
    std::uint8_t bits = 0;
    if (m_testMode == TestMode::GreyRamp) {
        bits = FpgaControl::GreyRamp;
    } else if (m_testMode == TestMode::MovingColor) {
        bits = FpgaControl::MovingColor;
    }
    set_ctrl_bits(FpgaControl::TestPatternMask, bits);
}

// Matches exact clocks only; 25000 yields nullopt. The optional is needed because 0x00 is a valid
// code, that of 24000 kHz.
std::optional<std::uint8_t> CSensorFPGA::fpga_clock_code(int clock_kHz) {
    constexpr std::pair<int, std::uint8_t> kCodes[] = {
        {6000, 0x30},  {8000, 0x20},  {10000, 0x50}, {12000, 0x10}, {20000, 0x40},
        {24000, 0x00}, {27000, 0x88}, {32000, 0xC8}, {40000, 0xC0}, {48000, 0x80},
    };
    for (const auto& [clock, code] : kCodes) {
        if (clock == clock_kHz) {
            return code;
        }
    }
    return std::nullopt;
}

std::uint8_t CSensorFPGA::trigger_source_code() const {
    constexpr std::uint8_t kCodes[] = {4, 8, 12, 1, 5, 9, 13};  // in the order of TriggerSource
    const auto source = static_cast<std::size_t>(m_triggerSource);
    // A value outside the table, including a negative one, which becomes a huge size_t, gets the
    // first code, 4.
    return kCodes[source < std::size(kCodes) ? source : 0];
}

std::uint8_t CSensorFPGA::flash_output_bits() const {
    // Masking before the shift keeps other flash mode flags out of the result.
    return static_cast<std::uint8_t>((m_flashMode & (FlashMode::Digout0 | FlashMode::Digout1)) << 4);
}

// ---- Timing table

bool CSensorFPGA::timing_word_differs(int index, std::uint32_t word) const {
    // The second test covers a wanted word that equals kUnknownWord: the shadow cannot tell it
    // from "unknown", so it is sent every time.
    return m_lrfShadow[index] != word || m_lrfShadow[index] == kUnknownWord;
}

// Stages a word without any transfer; a negative index appends at the cursor. The cursor advances
// even past the end of the table, which is how run_timing_program later notices the overflow.
int CSensorFPGA::ccdlrf_add(int index, std::uint32_t word) {
    const int position = index >= 0 ? index : m_lrfCursor;
    m_lrfCursor = position + 1;
    if (position >= kTimingTableWords) {
        return -1;
    }
    m_lrfPending[position] = word;
    return 0;
}

// Writes one word at once, at the cursor if index is negative. A word the FPGA already holds is
// skipped but still advances the cursor; on failure the cursor stays put.
int CSensorFPGA::ccdlrf_write(int index, std::uint32_t word) {
    if (index >= 0) {
        m_lrfCursor = index;
    }
    if (m_lrfCursor >= kTimingTableWords) {
        return -1;
    }
    if (timing_word_differs(m_lrfCursor, word)) {
        // A transfer that fails may still have arrived.
        m_lrfShadow[m_lrfCursor] = kUnknownWord;
        if (!try_write_fpga_word(FpgaAddress::TimingTable, m_lrfCursor, word)) {
            return -1;
        }
        m_lrfShadow[m_lrfCursor] = word;
    }
    ++m_lrfCursor;
    return 0;
}

// Sends those of the first count staged words that differ. A single word can be replaced while the
// FPGA runs, but several would leave it working with a half-changed table, so Run is cleared
// first. Setting it again is up to the caller.
int CSensorFPGA::ccdlrf_update(int count) {
    constexpr const char* kOrigin = "CSensorFPGA::ccdlrf_update";
    std::vector<int> differing;
    for (int index = 0; index < std::min(count, kTimingTableWords); ++index) {
        if (timing_word_differs(index, m_lrfPending[index])) {
            differing.push_back(index);
        }
    }

    if (differing.empty()) {
        debug("%s: Nothing to do\n", kOrigin);
    } else if (differing.size() == 1) {
        debug("%s: fast update\n", kOrigin);
    } else {
        debug("%s: slow update diffcnt=%d\n", kOrigin, static_cast<int>(differing.size()));
        m_services.reset_capture_fifo();
        set_ctrl_bits(FpgaControl::Run, 0);
    }

    const auto write = [this](int index) { return ccdlrf_write(index, m_lrfPending[index]) >= 0; };
    // all_of stops at the first failed write. With an oversized count, the words that fit are
    // still sent before the error is returned.
    if (!std::ranges::all_of(differing, write) || count > kTimingTableWords) {
        m_services.log_message(SensorLogLevel::Error, "%s: ERROR!!! %d\n", kOrigin, -1);
        return -1;
    }
    return 0;
}

void CSensorFPGA::run_timing_program() {
    // The cursor serves as the word count, and the update moves it: with 30 words staged and only
    // word 5 differing, it ends at 6. The next program must therefore stage its first word with an
    // explicit index. If this throws after several words differed, Run stays cleared.
    if (ccdlrf_update(m_lrfCursor) < 0) {
        throw_transfer_failure("the timing table");
    }
    set_ctrl_bits(FpgaControl::Run, FpgaControl::Run);
}

}  // namespace ox
