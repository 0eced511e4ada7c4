// What every sensor keeps in the FPGA's memory: look-up tables, channel gains, mode register and footer template.
#include <algorithm>

#include "cam_drv_ox/Sensor.h"
#include "cam_drv_ox/SensorMath.h"

namespace ox {
namespace {

// The bits of FpgaAddress::Mode.
constexpr std::uint8_t kModeSdram = 0x01;
constexpr std::uint8_t kModeLut = 0x02;
constexpr std::uint8_t kModeThreeTables = 0x04;
constexpr std::uint8_t kMode10Bit = 0x80;

constexpr std::uint32_t kPageSize = 256;
constexpr std::uint32_t kLutSpacing = 0x800;

constexpr double kUnityChannelGain = 1024.0;
constexpr int kMaxChannelGain = 0x3FFF;

}  // namespace

// The address is split into an offset within a 256-byte page and the page number: 0x1234 goes out
// as 0x34 and 0x12. A negative result ends in throw_transfer_failure, so callers here need no
// status check of their own.
void CSensor::write_fpga_byte(std::uint32_t address, std::uint8_t value) {
    if (m_services.indirect_write_byte(address % kPageSize, address / kPageSize, value, FpgaDevice::LatchAddressLow,
                                       FpgaDevice::LatchAddressHigh, FpgaDevice::LatchData) < 0) {
        throw_transfer_failure("to the FPGA's memory");
    }
}

// Only the page of areaAddress is used and the index takes the place of the offset, so an area has
// to begin on a page boundary.
bool CSensor::try_write_fpga_word(std::uint32_t areaAddress, std::uint32_t index, std::uint32_t word) {
    return m_services.indirect_write_word(index, areaAddress / kPageSize, word, FpgaDevice::LatchAddressLow,
                                          FpgaDevice::LatchAddressHigh, FpgaDevice::LatchData) >= 0;
}

std::uint8_t CSensor::read_fpga_device(std::uint32_t device) {
    std::uint8_t value = 0;
    m_services.i2c_access(device, CSensorInterface::kNoSubAddress, CSensorInterface::kRead, &value);
    return value;
}

// Changes only the copy in m_fpgaMode. The mode bits share one register that is written whole, so
// each caller alters its own bits here and then sends the full byte.
void CSensor::set_fpga_mode_bits(std::uint8_t bits, bool on) {
    m_fpgaMode = static_cast<std::uint8_t>(on ? m_fpgaMode | bits : m_fpgaMode & ~bits);
}

void CSensor::set_fpga_mode_bit0(bool useSdram) {
    const Lock lock(m_lock);
    set_fpga_mode_bits(kModeSdram, useSdram);
    write_fpga_byte(FpgaAddress::Mode, m_fpgaMode);
}

void CSensor::update_fpga_mode_bit7() {
    set_fpga_mode_bits(kMode10Bit, m_bitDepth == 10);
    write_fpga_byte(FpgaAddress::Mode, m_fpgaMode);
}

// The first gain is the master that multiplies each of the following channel gains. A product of
// 1.0 becomes 1024, and the limit 0x3FFF lies just below a factor of 16. Master 1.5 with channel
// 2.0 gives 3072, or 0x0C00, sent low byte first as 0x00 and 0x0C.
void CSensor::update_channel_gains() {
    const double master = m_digitalGains.front();
    std::uint32_t address = FpgaAddress::ChannelGains;
    for (const double channel : std::span(m_digitalGains).subspan(1)) {
        const int gain = std::clamp(truncated(master * channel * kUnityChannelGain), 0, kMaxChannelGain);
        write_fpga_byte(address++, static_cast<std::uint8_t>(gain));
        write_fpga_byte(address++, static_cast<std::uint8_t>(gain >> 8));
    }
}

// The lower bound makes a size of 0 count as one entry, and the upper bound keeps the span taken
// in update_lut_params inside its table.
std::size_t CSensor::lut_entries_in_use() const {
    return std::clamp<std::size_t>(m_lutParams.lutSize, 1, kLutEntries);
}

// m_luts[0] serves the single-table mode and the tables after it serve the three-table mode; both
// modes start at slot 0 in the FPGA. Tables go out before the mode register, so the FPGA is not
// switched to a table that is still on its way. When look-up is off, no table is sent and the
// three-table bit keeps its last value.
void CSensor::update_lut_params() {
    set_fpga_mode_bits(kModeLut, m_lutParams.enable);
    if (m_lutParams.enable) {
        const bool threeTables = m_lutParams.colorMode == TLutParams::ColorMode::ThreeTables;
        const auto tables = threeTables ? std::span(m_luts).subspan(1) : std::span(m_luts).first(1);
        for (std::uint32_t index = 0; index < tables.size(); ++index) {
            write_lut(std::span(tables[index]).first(lut_entries_in_use()), index);
        }
        set_fpga_mode_bits(kModeThreeTables, threeTables);
    }
    write_fpga_byte(FpgaAddress::Mode, m_fpgaMode);
    debug("update lut_params enable=%d color_mode=%d aspect_ratio=%d lutsize=%d \n", m_lutParams.enable,
          static_cast<int>(m_lutParams.colorMode), m_lutParams.aspectRatio, m_lutParams.lutSize);
}

// Sends only entries that differ from the shadow of their slot, or whose shadow is unknown. Slots
// lie 0x800 apart, so entry 5 of slot 1 goes to LookUpTables + 0x805. An index without a shadow
// gives -1 and nothing is sent.
int CSensor::write_lut(std::span<const std::uint32_t> table, std::uint32_t index) {
    if (index >= m_lutShadow.size()) {
        return -1;
    }
    Lut& shadow = m_lutShadow[index];
    for (std::uint32_t entry = 0; entry < std::min(table.size(), kLutEntries); ++entry) {
        if (shadow[entry] != table[entry] || shadow[entry] == kUnknownWord) {
            // A transfer that fails may still have arrived.
            shadow[entry] = kUnknownWord;
            write_fpga_byte(FpgaAddress::LookUpTables + kLutSpacing * index + entry,
                            static_cast<std::uint8_t>(table[entry]));
            shadow[entry] = table[entry];
        }
    }
    return 0;
}

// The value and size are kept before the transfer, and write_standard_footer_template later passes
// them in again with its own words.
int CSensor::write_footer_template(std::uint32_t value, std::uint32_t footerSize,
                                   std::span<const std::uint32_t, kFooterTemplateWords> words) {
    m_footerValue = value;
    m_footerSize = footerSize;
    for (std::uint32_t index = 0; index < words.size(); ++index) {
        if (!try_write_fpga_word(FpgaAddress::FooterTemplate, index, words[index])) {
            throw_transfer_failure("the footer template");
        }
    }
    return 0;
}

void CSensor::write_standard_footer_template() {
    m_footerTemplate = {kFooterMarker, 0x44332211, 0x88776655};
    write_footer_template(m_footerValue, m_footerSize, m_footerTemplate);
}

}  // namespace ox
