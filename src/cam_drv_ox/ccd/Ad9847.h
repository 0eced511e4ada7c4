// The analog front end of the X-type CCD boards: a signal processor with a 10-bit gain code, a black-level offset and
// a timing core whose edges sit at one of 48 positions within the pixel period. The model keeps the wanted settings,
// marks the groups that changed and sends them as 16-bit serial words. It knows nothing of USB or of the sensor; the
// sensor driver calls it, one call at a time, from whichever thread programs the sensor.
#pragma once

#include <array>
#include <cstdint>

namespace ox {

// How the chip model reaches the chip and the log.
class CAfeSpiInterface {
public:
    virtual ~CAfeSpiInterface() = default;
    // Sends one serial word, held in the low 16 bits. 0 on success.
    virtual std::uint32_t spi_write(std::uint32_t word) = 0;
    [[gnu::format(printf, 3, 4)]] virtual void afe_log(std::uint32_t level, const char* format, ...) = 0;
};

// The wanted state of a front end. Setters store, mark their group and answer 1 when the value changed (or while
// m_force_update is set); they never touch the chip.
class CAdCcdAfe {
public:
    // The groups of m_update_flags.
    struct Group {
        enum : std::uint32_t {
            Gain = 0x01,
            AuxValues = 0x02,
            PixelMode = 0x04,
            Offset = 0x08,
            OffsetMode = 0x10,
            Edges = 0x20,
            Drives = 0x40,
            AuxWord = 0x80,
            All = 0xFF,
        };
    };
    static constexpr std::uint32_t kManualOffset = 1;
    static constexpr std::uint32_t kAuxValueCount = 8;

    explicit CAdCcdAfe(CAfeSpiInterface* spi);
    CAdCcdAfe(const CAdCcdAfe&) = delete;
    CAdCcdAfe& operator=(const CAdCcdAfe&) = delete;
    virtual ~CAdCcdAfe() = default;

    // 1 when nothing was pending, else 0.
    virtual std::uint32_t update_chip() = 0;
    virtual std::uint32_t init_chip() = 0;
    virtual std::uint32_t set_operation_mode(std::uint32_t mode) = 0;

    virtual int set_gain(double gain_dB);
    virtual double get_gain() const { return m_gain_dB; }
    virtual int set_offset(double offset);
    virtual double get_offset() const { return m_offset; }
    virtual int set_offset_mode(std::uint32_t mode);
    virtual std::uint32_t get_offset_mode() const { return m_offset_mode; }
    // 0 for an index beyond the eight values.
    virtual int set_aux_value(double value, std::uint32_t index);
    virtual int set_pixel_mode(std::uint32_t mode);
    virtual int set_sr_pos(std::uint32_t position);
    virtual int set_sv_pos(std::uint32_t position);
    virtual int set_aux_pos(std::uint32_t position);
    virtual int set_rg_pos(std::uint32_t rising, std::uint32_t falling);
    virtual int set_rg_drv(std::uint32_t strength);
    virtual int set_h1_pos(std::uint32_t rising, std::uint32_t falling);
    virtual int set_h1234_drv(std::uint32_t strength);
    virtual int set_dout_pos(std::uint32_t position);
    virtual int set_aux_word(std::uint32_t word);

    std::uint32_t pending_groups() const { return m_update_flags; }
    void set_force_update(bool on) { m_force_update = on ? 1 : 0; }

protected:
    template <class Value>
    int store(Value& member, Value value, std::uint32_t group);

    CAfeSpiInterface* m_spi;
    double m_gain_dB = 0.0;
    std::array<double, kAuxValueCount> m_aux_values{};
    std::uint32_t m_pixel_mode = 1;
    double m_offset = 0.0;
    std::uint32_t m_offset_mode = kManualOffset;
    std::uint32_t m_sr_pos = 0;
    std::uint32_t m_sv_pos = 0;
    std::uint32_t m_aux_pos = 0;
    std::uint32_t m_dout_pos = 0;
    std::uint32_t m_rg_ris_pos = 0;
    std::uint32_t m_rg_fal_pos = 0;
    std::uint32_t m_rg_drv = 0;
    std::uint32_t m_h1_ris_pos = 0;
    std::uint32_t m_h1_fal_pos = 0;
    std::uint32_t m_h1234_drv = 0;
    std::uint32_t m_aux_word = 384;
    std::uint32_t m_update_flags = 0;
    std::uint32_t m_processed_flags = 0;
    std::uint32_t m_force_update = 0;
};

class CAd9847 final : public CAdCcdAfe {
public:
    // `reg166Option` selects what init_chip writes to register 166.
    CAd9847(CAfeSpiInterface* spi, bool reg166Option);

    std::uint32_t update_chip() override;
    std::uint32_t init_chip() override;
    std::uint32_t set_operation_mode(std::uint32_t mode) override;

    // The gain code of a request in dB: 16 at -9 dB and below, 1019 at 27 dB and above.
    std::uint32_t gain_code(double gain_dB) const;
    // Where an edge position lands in the register: the quadrant in bits 4 and 5, the step in bits 0 to 3.
    static std::uint32_t edge_code(std::uint32_t position);
    // The last value sent to a register, 0xFFFFFFFF before the first.
    std::uint32_t register_shadow(std::uint32_t reg) const { return m_reg_shadow[reg & 0xFF]; }

private:
    std::uint32_t calc_low_gain_code(double gain_dB) const;
    std::uint32_t write_reg8(std::uint32_t reg, std::uint32_t value);
    std::uint32_t write_reg(std::uint32_t code, std::uint32_t value);
    template <class... Values>
    void log(std::uint32_t level, const char* format, Values... values) const;

    std::array<std::uint32_t, 256> m_reg_shadow;
    bool m_reg166_option;
};

}  // namespace ox
