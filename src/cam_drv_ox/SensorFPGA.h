// What every sensor board needs of the camera's FPGA: its configuration, the SDRAM test, the control register and
// the timing table that its generator executes. The protected operations expect m_lock to be held.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cam_drv_ox/Sensor.h"

namespace ox {

class CSensorFPGA : public CSensor {
public:
    static constexpr int kTimingTableWords = 256;

    // Adds the RAM test's result, the FPGA version, the sensor's size and the transfer formats.
    int get_info(SensorInfo id, std::uint32_t argument = 0) override;

    // Stop and start the timing generator.
    int stop() override;
    int start() override;

protected:
    // As the index of ccdlrf_add and ccdlrf_write: go on behind the last word.
    static constexpr int kAppend = -1;

    using CSensor::CSensor;

    // The start of every sensor_init: the RAM test if it is asked for, then the real configuration.
    void bring_up_fpga(FpgaType type);
    // The user's choice wins over the type. A file of the configuration's name in the current directory comes first,
    // then the user's own file, then the built-in image.
    void load_fpga(FpgaType type);
    // Empty when the file cannot be read.
    std::vector<std::uint8_t> read_bitfile(const std::string& path);
    void ram_test();

    // Changes some bits of FpgaDevice::Control; sends nothing when they are set so already.
    int set_ctrl_bits(std::uint8_t mask, std::uint8_t value);
    // Sends the register as it is believed to be.
    int write_ctrl_register();
    // Sets the control bits of the FPGA's own test pattern.
    void write_fpga_test_pattern();
    // The FpgaControl::ClockMask bits of a pixel clock that the FPGA can make.
    static std::optional<std::uint8_t> fpga_clock_code(int clock_kHz);
    // The two halves of FpgaAddress::TriggerRouting.
    std::uint8_t trigger_source_code() const;
    std::uint8_t flash_output_bits() const;

    // Puts a word into the pending table. -1 when that is full; the cursor goes on counting.
    int ccdlrf_add(int index, std::uint32_t word);
    // Sends one word unless the FPGA holds it. -1 beyond the table and after a failed transfer.
    int ccdlrf_write(int index, std::uint32_t word);
    // Sends those of the first `count` pending words that differ. One word goes into the running generator; for more
    // it is stopped, and stays so. Negative after a failed transfer, and when `count` exceeds the table.
    int ccdlrf_update(int count);
    int ccdlrf_cursor() const { return m_lrfCursor; }
    // ccdlrf_update up to the cursor, then start the generator. Throws where ccdlrf_update fails.
    void run_timing_program();

private:
    using TimingTable = std::array<std::uint32_t, kTimingTableWords>;

    bool timing_word_differs(int index, std::uint32_t word) const;

    std::uint8_t m_ctrlShadow = 0;
    bool m_ctrlUnsent = false;
    TimingTable m_lrfShadow{};
    TimingTable m_lrfPending{};
    int m_lrfCursor = 0;
    int m_ramTestResult = 0;
};

}  // namespace ox
