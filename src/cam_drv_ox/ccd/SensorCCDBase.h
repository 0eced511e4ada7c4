// The common frame of the two CCD drivers. A CCD board has no sequencer of its own: the FPGA clocks the CCD by a
// program of timing words that this class builds for the exposure, pixel clock, window, binning, expose mode and
// trigger mode. A driver describes each of its CCD types in a CcdType and its own ways in a CcdStyle, and supplies
// the analog front end's part of every build. Every operation runs with m_lock held, as CSensor arranges.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "cam_drv_ox/SensorFPGA.h"

namespace ox {

// The fields B0 ... B16 of a parameter block, which describes one kind of line. A block may carry one field more,
// so that its length ends at the first negative field.
using CcdBlock = std::array<int, 18>;

struct CcdField {
    enum : std::size_t {
        First = 0,
        Unemitted = 1,      // only enters the line length
        Vertical = 4,       // the first of the vertical-transfer group
        BeforeWindow = 12,  // in the readout block: clocks before the window
        Long = 13,          // the long word; in the readout block the window width minus one
        AfterWindow = 14,   // in the readout block: clocks after the window
        Mask = 16,          // the block's bit in the override table
    };
};

// The slots of the blocks.
struct CcdSlot {
    enum : std::size_t {
        Exposure = 0,
        LongExposure = 1,
        Readout = 2,
        Flush = 3,  // also the trigger-wait line
        Spare = 4,
        Transfer = 5,
        FastSkip = 6,  // replaces Transfer in SensorTimingMode::FastLineSkip
        LowSmear = 7,  // replaces Transfer in SensorTimingMode::LowSmearLineSkip
        Count = 8,
    };
};

// How a line's words are shaped: A for most CCDs (A5 puts the erase bit into fewer words), B and B2 for the
// 1600 x 1200 CCD on the two kinds of board.
enum class CcdLineForm { A, A5, B, B2 };

// Which charge transfer follows the exposure.
enum class CcdTransfer { Vga, VgaFastSkip, Xga, Sxga, Uxga };

// The CCDs, by the low four bits of the byte that FpgaDevice::BoardType reports.
struct CcdCode {
    enum Code : int { Ccd1360 = 11, Ccd1600 = 12, Ccd640FastSkip = 13, Ccd1024 = 14, Ccd640 = 15 };
};

struct CcdType {
    int code;  // a CcdCode
    int width;
    int height;
    int typeIndex;
    int variant;  // 1 ... 5: the CCD's line form and transfer on the plain board
    CcdLineForm form;
    CcdTransfer transfer;
    int readoutXOffset;
    int minClks;
    std::span<const std::pair<std::size_t, CcdBlock>> blocks;
    int vskip;  // dummy lines skipped above the window
    int vblck;  // lines after the window in ShutterMode::FrameShutterWithFastCenterReadout; 0 for none
    std::array<int, 5> skipScale;  // by clock index
};

// What the two drivers do differently when they build a program.
struct CcdStyle {
    const char* origin;  // of the program's log lines
    // Logs the window, the trigger mode and the table cursor at each stage.
    bool verboseLogs;
    // The exposure stays a double; else it is whole microseconds, as the overhead is.
    bool fractionalExposure;
    // Timing parameters 10 to 23 may replace block fields.
    bool overrideTable;
    // Binning needs FPGA version 12, and versions below 2 have a one-word program start.
    bool oldFpgaRules;
    bool fastCenterTail;
    // The dummy line before the readout is shaped as a readout line.
    bool dummyReadoutLine;
    bool logsHeaderLength;
    const char* exposureLog;
    const char* unknownTriggerLog;
    const char* overflowLog;
    // Of set_clock. A format that begins with "%s" gets clockOrigin first.
    const char* clockOrigin;
    const char* clockLog;  // null for none
    const char* unknownClockLog;
    SensorLogLevel unknownClockLevel;
    const char* changedClockLog;
    // Of sensor_init.
    const char* initOrigin;
    const char* illegalTypeLog;
};

class CSensorCCDBase : public CSensorFPGA {
public:
    static constexpr int kMaxLinesPerBlock = 2047;
    static constexpr int kMaxWordClocks = 2040;
    static constexpr int kLongExposure_us = 250000;

    int set_clock(int clock_kHz) override;
    bool is_sensor_i2c_address(std::uint32_t) const override { return false; }

    // The timing program as it was last built, for diagnosis.
    std::span<const std::uint32_t> built_program() const;

protected:
    // As the index of ccd_add_line: append.
    static constexpr int kAppend = -1;

    CSensorCCDBase(CSensorInterface* services, const CcdStyle& style);

    // A format that begins with "%s" gets the origin first. The formats are the driver's own texts.
    template <class... Values>
    void log_as(SensorLogLevel level, const char* format, const char* origin, Values... values) const {
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#endif
        if (std::strncmp(format, "%s", 2) == 0) {
            m_services.log_message(level, format, origin, values...);
        } else {
            m_services.log_message(level, format, values...);
        }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    }

    // Loads the FPGA, finds the CCD, and starts it; 0, -3 for a CCD that the driver does not know, or the result of
    // the control register's write.
    int sensor_init(SensorColorMode colorMode) final;
    virtual std::span<const CcdType> ccd_types() const = 0;
    // After the type is chosen and its blocks copied; a negative result rejects the CCD.
    virtual int prepare_type() {
        return 0;
    }
    // The last step of sensor_init, once the FPGA has answered.
    virtual void start_ccd() = 0;

    const CcdType* ccd_type() const {
        return m_type;
    }

    // 0 on success, -1 for a trigger mode beyond 0 ... 6 or a program that does not fit.
    int update_timing_par(double expose, int triggerMode, int left, int top, int width, int height);
    // The clock index of the front end's tables: 0 = 40000, 1 = 32000, 2 = 24000, 3 = 20000, 4 = 12000 kHz and others.
    int clock_index() const;
    // Before the exposure is reckoned; may change the clock.
    virtual void prepare_clock() {}
    // The front end's part of a build.
    virtual void program_front_end() = 0;
    // Writes the timing groups, and keeps them marked when the program cannot be built.
    void update_timing();
    // Runs the groups that have a bit marked, in their order; logs and drops the bits of no group.
    template <class Sensor, std::size_t Count>
    std::uint32_t run_ccd_groups(const UpdateGroup<Sensor> (&groups)[Count], const char* unhandledLog,
                                 const char* origin) {
        std::uint32_t written = 0;
        for (const UpdateGroup<Sensor>& group : groups) {
            if ((m_needUpdate & group.bits) != 0) {
                (static_cast<Sensor*>(this)->*group.write)();
                m_needUpdate &= ~group.bits;
                written |= group.reported;
            }
        }
        if (m_needUpdate != 0) {
            log_as(SensorLogLevel::Debug, unhandledLog, origin, m_needUpdate);
        }
        m_needUpdate = 0;
        return written;
    }

    int ccd_add_line(int index, int first, int repeat, std::uint32_t all, std::uint32_t firstGroup, std::uint32_t flags,
                     std::uint32_t last, int extra, const CcdBlock& block, int scale, bool useOverride);
    void ccd_add_transfer(std::uint32_t all, bool doubleTransfer, int remainderClocks, int divisor);
    void ccd_add_jump(int index);
    int ccd_lrf_fits() const {
        return ccdlrf_cursor() < kTimingTableWords ? 0 : -1;
    }

    static int block_clocks(const CcdBlock& block);

    const CcdStyle& m_style;
    std::array<CcdBlock, CcdSlot::Count> m_timingBlocks{};
    std::array<bool, CcdSlot::Count> m_hasBlock{};
    int m_ccdTypeIndex = -1;
    int m_ccdWidth = 0;
    int m_ccdHeight = 0;
    int m_readoutXOffset = 0;
    int m_minClks = 0;
    bool m_highSpeed = false;

private:
    int field(const CcdBlock& block, std::size_t k, int scale, bool useOverride) const;
    bool override_active() const;
    void add(int index, std::uint32_t word);
    void add_chunks(int clocks, std::uint32_t base, std::uint32_t end, std::uint32_t last);
    void add_line_a(int first, int repeat, std::uint32_t all, std::uint32_t firstGroup, std::uint32_t flags,
                    std::uint32_t last, int extra, const CcdBlock& block, int scale, bool useOverride, int index);
    void add_line_b(int first, int repeat, std::uint32_t all, std::uint32_t firstGroup, std::uint32_t flags,
                    std::uint32_t last, int extra, const CcdBlock& block, int index);

    const CcdType* m_type = nullptr;
    int m_builtWords = 0;
    std::array<std::uint32_t, kTimingTableWords> m_built{};
};

}  // namespace ox
