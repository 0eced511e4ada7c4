// The base of every sensor driver. It holds the state that the sensor should have: setters record what changed and
// never touch the hardware; update_sensor writes the changes.
//
// Every public operation may be called from any thread. A sensor calls its services with its own locks held, so
// they rank above the camera's I2C lock: do not call a sensor while holding that.
//
// A failed transfer throws an EoxUSB. What was not written stays due, and the next update_sensor sends it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "cam_drv_ox/FpgaRegisters.h"
#include "cam_drv_ox/HDRParameters.h"
#include "cam_drv_ox/LutParams.h"
#include "cam_drv_ox/SensorAutoControl.h"
#include "cam_drv_ox/SensorInfo.h"
#include "cam_drv_ox/SensorInterface.h"
#include "cam_drv_ox/SensorModes.h"
#include "cam_drv_ox/SensorWindow.h"
#include "cam_drv_ox/UpdateMask.h"

namespace ox {

class CSensor {
public:
    static constexpr std::size_t MAX_CALIBRATION_PARAM_COUNT = 2;
    // As the offset of set_offset: calibrate the black level automatically.
    static constexpr int kAutomaticOffset = 0x80000;
    // What the automatic offset calibration aims at unless told otherwise.
    static constexpr int kDefaultBlackLevel = 16;
    static constexpr int kInitModeRamTest = 1;
    static constexpr std::size_t kLutEntries = 1024;
    static constexpr std::size_t kFooterTemplateWords = 64;
    static constexpr std::uint32_t kFooterMarker = 0xFF0000FF;

    // The code of a digital output. Output n takes bits 4n to 4n + 2 of the word of set_digout.
    struct DigoutCode {
        enum : std::uint32_t { Off = 0, On = 1, Debug = 7 };
    };
    // The gate modes of measure_frequency.
    struct FrequencyGate {
        enum : std::uint32_t { Gate10ms = 0, Gate100ms = 1 };
    };

    CSensor(const CSensor&) = delete;
    CSensor& operator=(const CSensor&) = delete;
    virtual ~CSensor() = default;

    // ---- Bringing the sensor up

    void set_init_mode(int mode);
    // The user's choice of FPGA configuration; any type but the five real ones means no choice.
    void set_custom_fpga_file(const std::string& path);
    void set_fpga_choice(FpgaType type);
    // Loads the FPGA and programs the chip from scratch. A negative result means that the sensor is unusable.
    int reinit(SensorColorMode colorMode);
    // Tailors the base setting to the board; returns the description of the sensor's calibration parameters.
    std::string create_lut_properties(bool unrecommendedClocks, bool color);
    // Marks everything as changed.
    virtual int reset();

    // ---- The window

    // What set_window would make of a window. These two read no state and take no lock.
    SensorWindow adjusted_window(const SensorWindow& window) const { return m_windowRule.apply(window); }
    // The same for an area of the pixel array. Width and height of the result are those of the image that the
    // sensor delivers with this binning, and set_window takes the result unchanged.
    SensorWindow delivered_window(const SensorWindow& area, const Binning& binning) const;

    // ---- Setters: 1 when the value changed, else 0. Surplus values of a span are dropped.

    // Adjusts the window in place.
    virtual int set_window(SensorWindow& window);
    // -1 or -2 when x or y is out of range.
    virtual int set_binning(int x, int y, int flags);
    int set_binning_mode(ReadoutMode mode);
    int set_gain(double gain_dB);
    int set_expose(int expose_us);
    int set_test_mode(TestMode mode);
    int set_mirror_top_down(bool mirror);
    int set_mirror_left_right(bool mirror);
    int set_flash_mode(int outputs);
    int set_flash_type(FlashType type);
    virtual int set_clock(int clock_kHz);
    int set_offset(int offset, int blackLevel);
    int set_frame_delay(int delay_us);
    int set_line_delay(int clocks);
    int set_frame_rate(double rate_Hz);
    int set_timing_pars(std::span<const int> values);
    int set_expose_mode(ExposeMode mode);
    int set_trigger(TriggerMode mode);
    int set_trigger_source(TriggerSource source);
    // The master gain, then the four channels.
    int set_digital_gains(std::span<const double> gains);
    int set_analog_gains(std::span<const double> gains);
    int set_flash_delay(int delay_us);
    int set_advanced_options(int options);
    int set_timing_mode(SensorTimingMode mode);
    int set_reprog_delay(int delay_ms);
    int set_offset_control(int speedCode);
    int set_bit_depth(int bits);
    virtual int set_shutter_mode(ShutterMode mode);
    int set_adc_mode(AdcMode mode);
    // The offset corrections of the four colour channels.
    int set_user_values(std::span<const double> corrections_pc);
    // The calibration values of the current pixel clock.
    int set_user_words(std::span<const int> words);
    int set_param_block(const SensorAutoControl& block);
    int set_hdr_params(const HDRParameters& parameters);
    int set_lut_params(const TLutParams& parameters);
    // Unlike the others, writes the footer template at once, always marks the timing, and returns 0.
    int set_footer(std::uint32_t value, std::uint32_t footerSize);

    // ---- Programming

    // Writes what the setters have marked. Returns the Update bits of the groups written.
    virtual std::uint32_t update_sensor() = 0;
    // The marks that update_sensor has yet to act on.
    std::uint32_t pending_updates() const;
    virtual int restart();
    virtual int stop() = 0;
    virtual int start() = 0;

    // ---- Questions

    virtual int get_info(SensorInfo id, std::uint32_t argument = 0);
    virtual int get_expose();
    virtual double get_gain();
    virtual double get_temperature();
    virtual bool allows_gain_only_update() const;
    bool is_cmos_board() const;
    bool can_use_optional_ram() const;
    bool can_trigger_from_digout() const;
    bool has_hardware_lut() const;
    bool fpga_version_at_least_16() const;

    // ---- An application's own access to the I2C bus

    virtual std::uint32_t read_register(std::uint32_t reg);
    virtual void write_register(std::uint32_t reg, std::uint32_t value);
    virtual bool may_read_external_i2c(std::uint8_t device, std::uint32_t subAddress, std::uint32_t count) const;
    virtual bool may_write_external_i2c(std::uint8_t device, std::uint32_t subAddress, std::uint32_t count) const;
    virtual std::uint32_t external_i2c_subaddress_offset(std::uint32_t device, std::uint32_t subAddress,
                                                         std::uint32_t count) const;
    virtual bool is_sensor_i2c_address(std::uint32_t device) const = 0;
    bool is_internal_i2c_address(std::uint32_t device) const;
    // Both answer false on boards without a sensor-access register.
    bool acquire_access();
    bool release_access();
    // "w addr subaddr data" or "m repeat addr subaddr data"; returns the reply.
    static constexpr long kMaxDebugCommandRepeat = 65535;
    std::string i2c_debug_command(const std::string& command);

    // ---- The rest of the board. Except for the SDRAM switch, these do not wait for a running update.

    void set_fpga_mode_bit0(bool useSdram);
    void set_digout(std::uint32_t word);
    std::uint32_t read_digin();
    // Sets the threshold of the digital inputs.
    void write_mode_register(std::uint32_t threshold_V);
    // In Hz; 0.0 on any failure.
    double measure_frequency(std::uint32_t gateMode, std::uint32_t channel);

    bool motor_focus_present();
    // For controller firmware that must not be asked.
    void set_motor_focus_absent();
    // No other command comes between this one and its answer.
    std::string motor_focus_command(const std::string& command);
    void motor_focus_send_01();
    void motor_focus_send_03_02();

    // The clocks of a run-length list: the sum of (entry + 1) up to the first negative entry.
    static std::uint32_t timing_list_length(const int* list);

protected:
    using Lock = std::lock_guard<std::recursive_mutex>;

    // In a shadow of FPGA memory: the FPGA may hold anything here.
    static constexpr std::uint32_t kUnknownWord = 0xFFFFFFFF;

    explicit CSensor(CSensorInterface* services, const WindowRule& windowRule = {});

    // Runs with m_lock held, as does everything else below that touches the state.
    virtual int sensor_init(SensorColorMode colorMode) = 0;
    // Runs without it, since property handlers may call the sensor.
    virtual std::string create_properties(bool unrecommendedClocks, bool color) = 0;
    int create_offset_auto_black_speed_property(bool unrecommendedClocks, bool color);

    // Runs, in their order, the groups that have a bit marked. Leaves the mask as it is.
    template <class Sensor, std::size_t Count>
    std::uint32_t run_groups(const UpdateGroup<Sensor> (&groups)[Count]) {
        std::uint32_t reported = 0;
        for (const UpdateGroup<Sensor>& group : groups) {
            if ((m_needUpdate & group.bits) != 0) {
                (static_cast<Sensor*>(this)->*group.write)();
                reported |= group.reported;
            }
        }
        return reported;
    }

    // The rule of all setters. Takes m_lock.
    template <class Value>
    int store(Value& member, const Value& value, std::uint32_t bits) {
        const Lock lock(m_lock);
        if (member == value) {
            return 0;
        }
        member = value;
        m_needUpdate |= bits;
        return 1;
    }
    int store_binning(const Binning& binning, int maxFactor, const char* origin);

    // The groups that every board has.
    void update_digout();
    void update_channel_gains();
    void update_fpga_mode_bit7();
    void update_lut_params();

    // Sends the entries that the FPGA does not hold yet. -1 for a table that does not exist.
    int write_lut(std::span<const std::uint32_t> table, std::uint32_t index);
    int write_footer_template(std::uint32_t value, std::uint32_t footerSize,
                              std::span<const std::uint32_t, kFooterTemplateWords> words);
    // Fills the template with the marker and the two test words, and writes it.
    void write_standard_footer_template();

    // Throws when the transfer fails.
    void write_fpga_byte(std::uint32_t address, std::uint8_t value);
    // False when the transfer fails.
    [[nodiscard]] bool try_write_fpga_word(std::uint32_t areaAddress, std::uint32_t index, std::uint32_t word);
    std::uint8_t read_fpga_device(std::uint32_t device);
    [[noreturn]] static void throw_transfer_failure(const std::string& what);

    [[gnu::format(printf, 2, 3)]] void debug(const char* format, ...) const;

    CSensorInterface& m_services;
    mutable std::recursive_mutex m_lock;

    // What the sensor should do.
    int m_valIexpose = 0;  // microseconds
    ExposeMode m_exposeMode = ExposeMode::Standard;
    double m_valIgain = 0.0;  // dB
    int m_valIoffset = 0;
    int m_valIoffsetBlLev = kDefaultBlackLevel;
    int m_offsetControl = -1;
    std::array<double, 4> m_offsetCorrections{};
    int m_valIleft = 0;
    int m_valItop = 0;
    int m_width = 0;
    int m_height = 0;
    ReadoutMode m_valIqvga = ReadoutMode::Normal;
    int m_valIbinn_x = 2;
    int m_valIbinn_y = 2;
    int m_binningFlags = 0;
    bool m_mirrorTopDown = false;
    bool m_mirrorLeftRight = false;
    TriggerMode m_triggerMode = TriggerMode::Continuous;
    TriggerSource m_triggerSource = TriggerSource::DigIn0;
    TestMode m_testMode = TestMode::Off;
    int m_flashMode = FlashMode::Off;
    FlashType m_flashType = FlashType::Standard;
    int m_flashDelay_us = 0;
    ShutterMode m_shutterMode = ShutterMode::FrameShutter;
    int m_valIclock = 12000;   // kHz
    int m_valIframedelay = 0;  // microseconds
    int m_lineDelay = 0;       // pixel clocks
    double m_frameRate_Hz = 0.0;
    SensorTimingMode m_timingMode = SensorTimingMode::Standard;
    std::array<int, 64> m_timingPars{};
    std::array<int, MAX_CALIBRATION_PARAM_COUNT> m_calibrationWords{};
    int m_advancedOptions = AdvancedOption::Off;
    int m_bitDepth = 8;
    int m_reprogDelay_ms = 0;
    AdcMode m_adcMode = AdcMode::Linear;
    SensorAutoControl m_autoControl;
    HDRParameters m_hdr{.kneePointCount = 0};
    std::array<double, 5> m_digitalGains{1.0, 1.0, 1.0, 1.0, 1.0};
    std::array<double, 4> m_analogGains{1.0, 1.0, 1.0, 1.0};
    std::uint32_t m_footerValue = 0;
    std::uint32_t m_footerSize = 0;

    std::uint32_t m_needUpdate = Update::All;

    // What is known about the board.
    int m_initMode = 0;
    std::string m_customFpgaFile;
    FpgaType m_fpgaChoice = FpgaType::None;
    std::uint8_t m_fpgaVersion = 0;
    int m_sensorWidth = 0;
    int m_sensorHeight = 0;
    int m_sensorRevision = 0;

private:
    using Lut = std::array<std::uint32_t, kLutEntries>;
    enum class MotorFocus { NotProbed, Present, Absent };

    template <class Value, std::size_t Count>
    int store_values(std::array<Value, Count>& member, std::span<const Value> values, std::uint32_t bits);
    int fpga_version() const;
    std::size_t lut_entries_in_use() const;
    void set_fpga_mode_bits(std::uint8_t bits, bool on);
    void write_digout();

    const WindowRule m_windowRule;

    TLutParams m_lutParams{.lutSize = 0};
    std::array<Lut, 4> m_luts{};
    std::array<Lut, 3> m_lutShadow{};
    std::uint8_t m_fpgaMode = 0;
    std::array<std::uint32_t, kFooterTemplateWords> m_footerTemplate{};

    // Taken after m_lock, and instead of it by what must not wait for an update.
    std::recursive_mutex m_peripheralLock;
    std::uint32_t m_digoutWord = 0;
    std::uint32_t m_accessCount = 0;
    MotorFocus m_motorFocus = MotorFocus::NotProbed;
};

}  // namespace ox
