// The 1280 x 964 rolling-shutter chip of the A1000 family. Its sequencer program follows the chip's revision; on the
// first revision the chip also changes program between linear and high-dynamic-range operation. It has a temperature
// sensor from the second revision on. After every update the register cache goes into a text file.
#pragma once

#include <atomic>

#include "cam_drv_ox/cmos/SensorA1000.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorA1000ERS final : public CSensorA1000 {
public:
    // The fixed HDR modes, "Fixed0" to "Fixed6". There is no user mode.
    static constexpr int kFixedHdrModeCount = 7;

    explicit CSensorA1000ERS(CSensorInterface* services);

    // 1 when nothing was marked. Else rewrites "a1000ers_reg_allregs.txt" in the current directory.
    std::uint32_t update_sensor() override;
    int get_info(SensorInfo id, std::uint32_t argument = 0) override;
    // In degrees Celsius; 0.0 on a chip without the sensor.
    double get_temperature() override;

    // Writes "a1000ers_reg_<suffix>.txt" into the current directory: the cached registers from first to last.
    void dump_i2c_reg_cache(std::uint32_t first, std::uint32_t last, const std::string& suffix);

private:
    enum class Program { None, Linear, Hdr };
    // Which programs the chip's revision takes.
    enum class SequencerVariant { None, FirstRevision, LaterRevision };

    void set_start_state() override;
    void start_chip() override;
    std::uint32_t write_groups() override;
    void update_operation_mode() override;
    bool switches_operation_mode() const override { return m_chipFound; }
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    void start_first_revision();
    void start_later_revision(std::uint8_t revision);
    // With every write forced, as the program repeats words.
    void load_program(Program program);
    void load_later_program(std::uint8_t revision);
    void switch_program(Program program);
    void write_linear_operation();
    void write_analog_settings();
    void calibrate_temperature();

    bool m_chipFound = false;
    // Found at the initialisation, and read without the lock for the capabilities.
    std::atomic<bool> m_temperatureSensor = false;
    double m_temperatureSlope = 0.0;   // degrees Celsius per count
    double m_temperatureOffset = 0.0;  // degrees Celsius
    SequencerVariant m_sequencerVariant = SequencerVariant::None;
    Program m_loadedProgram = Program::None;

    USAGE(CSensorA1000ERS)
};

}  // namespace ox
