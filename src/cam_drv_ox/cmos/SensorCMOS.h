// The common frame of the CMOS drivers: register cache, start-up, update and timing program. A driver describes its
// board in a CmosChip and supplies start_chip, write_groups and create_properties.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "cam_drv_ox/SensorFPGA.h"
#include "cam_drv_ox/cmos/CmosChip.h"
#include "cam_drv_ox/cmos/RegisterCache.h"

namespace ox {

class CSensorCMOS : public CSensorFPGA {
public:
    static constexpr std::uint32_t kInvalidRegister = 0xFFFFFFFF;

    int set_window(SensorWindow& window) override;
    int set_binning(int x, int y, int flags) override;
    int set_shutter_mode(ShutterMode mode) override;

    // 1 when nothing was marked. After a failure everything is marked; the cache keeps the repeat short.
    std::uint32_t update_sensor() override;
    int stop() override;
    int start() override;

    int get_info(SensorInfo id, std::uint32_t argument = 0) override;
    // The exposure that the chip's registers amount to.
    int get_expose() override;

    // kInvalidRegister for a number beyond the chip's.
    std::uint32_t read_register(std::uint32_t reg) override;
    void write_register(std::uint32_t reg, std::uint32_t value) override;
    std::uint32_t external_i2c_subaddress_offset(std::uint32_t device, std::uint32_t subAddress,
                                                 std::uint32_t count) const override;
    bool is_sensor_i2c_address(std::uint32_t device) const override;

protected:
    static constexpr int kOscillator_kHz = 48000;
    static constexpr std::uint16_t kAllBits = 0xFFFF;
    // The bit of FpgaAddress::SensorSignals for a trigger that is active low.
    static constexpr std::uint8_t kInvertTrigger = 0x08;

    enum class Force : bool { No, Yes };

    struct RegisterValue {
        std::uint32_t reg;
        int value;
    };

    struct RegisterRange {
        std::uint32_t first;
        std::uint32_t last;
        std::uint32_t step = 1;
    };

    struct RegisterDump {
        std::string fileName;
        const char* lineFormat = "Subaddr=0x%02x data=0x%04x\n";
        std::optional<RegisterRange> written{};
        std::optional<RegisterRange> readBack{};
    };

    // The description must outlive the driver.
    CSensorCMOS(CSensorInterface* services, const CmosChip& chip);

    // ---- The steps of sensor_init, in their order

    int sensor_init(SensorColorMode colorMode) final;
    virtual void set_start_state();
    // After the FPGA is loaded: gives the chip its clock and releases its reset.
    virtual void wake_chip();
    // Reads and logs the FPGA's version and the chip's identity; returns the result of the latter read.
    virtual int identify(std::uint32_t& identity);
    // Only for a chip that was recognised. A full update follows.
    virtual void start_chip() = 0;

    void read_fpga_version();
    // The falling ramp that look-up table 0 starts with.
    void write_start_lut();

    // ---- The steps of update_sensor

    // Runs the driver's update table with run_groups, and whatever the chip needs around it.
    virtual std::uint32_t write_groups() = 0;
    // Runs instead when nothing is marked.
    virtual void idle_update() {}

    void program_timing_ram();
    // Leaves the clock as it is when the board cannot make the one asked for.
    void write_clock_code();
    // For the modes in which the chip runs by itself or is started by software, pass false.
    void write_trigger_routing(bool externalTrigger);
    // FpgaAddress::SensorSignals: the chip's signals, the trigger's polarity and, where the FPGA is told so, the kind
    // of board.
    void write_sensor_signals(bool tellsCmosBoard);
    // For the chips whose own test patterns are 16, 21 and 22: offers them in the "Camera" list, writes the chip's
    // pattern into `patternRegister` and sets the FPGA's.
    void write_chip_test_pattern(std::uint32_t patternRegister);

    double clock_period_us() const { return 1.0 / (m_valIclock / 1000.0); }
    // The area that the chip's own exposure and gain control is to measure, within the window.
    SensorWindow auto_control_area() const;

    // ---- Registers

    // Sends the value unless the chip holds it. Returns the service's result, 0 when nothing was sent and -1 for a
    // register beyond the cache. A negative result of the service makes the running update throw at its end.
    int set_i2c_reg_cached(std::uint32_t reg, int value, Force force = Force::No, std::uint16_t mask = kAllBits);
    int set_i2c_reg_masked(std::uint32_t reg, int value, std::uint16_t mask);
    int set_i2c_reg_clamped(std::uint32_t reg, int value, int low, int high);
    // Writes all of them, in order; -1 when any write failed.
    int set_i2c_regs(std::initializer_list<RegisterValue> values);
    // While on, every write is sent. Returns the previous state.
    bool set_force_write(bool on);
    int read_i2c_reg(std::uint32_t reg, std::uint32_t& value);
    const RegisterCache& cache() const { return m_cache; }
    // Writes a text file into the current directory.
    void write_register_dump(const RegisterDump& dump);

    // The driver's name and the operation's, as log lines begin.
    std::string origin(const char* operation) const;

    const CmosChip& m_chip;
    SensorColorMode m_colorMode = SensorColorMode::Unknown;
    // What identify read, provided that it is one of the chip's identities.
    std::optional<std::uint32_t> m_identity;
    int m_achievedExpose_us = 0;
    // The exposure asked for at the end of the last update.
    int m_programmedExpose_us = 50000;

private:
    template <class... Values>
    void log_text(SensorLogLevel level, const char* format, const char* operation, Values... values) const;
    void log_window(const char* format, const SensorWindow& window) const;
    int send_register(std::uint32_t reg, std::uint16_t value);

    RegisterCache m_cache;
    bool m_forceWrites = false;
    bool m_writeRefused = false;
};

}  // namespace ox
