// The X-type CCD boards, whose front end is programmed word by word over the FPGA's serial bridge. Like CSensorCCD it
// learns the CCD from the FPGA and programs the timing generator; it also keeps per pixel clock the front end's edge
// positions and drive strengths. Any thread may call it, as any CSensor; the chip model is called only from inside.
#pragma once

#include <array>
#include <memory>

#include "cam_drv_ox/ccd/Ad9847.h"
#include "cam_drv_ox/ccd/SensorCCDBase.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorCCDAfe final : public CSensorCCDBase, public CAfeSpiInterface {
    USAGE(CSensorCCDAfe)

public:
    // SR, SV, RG rising and falling, H1 rising and falling, DOUT, and a value that nothing reads.
    using EdgeRow = std::array<int, 8>;
    // The RG drive and the H1-H4 drive.
    using DriveRow = std::array<int, 2>;
    using EdgeTable = std::array<EdgeRow, 5>;
    using DriveTable = std::array<DriveRow, 5>;

    explicit CSensorCCDAfe(CSensorInterface* services);

    int get_info(SensorInfo id, std::uint32_t argument = 0) override;
    std::uint32_t update_sensor() override;

    std::uint32_t spi_write(std::uint32_t word) override;
    [[gnu::format(printf, 3, 4)]] void afe_log(std::uint32_t level, const char* format, ...) override;

    // Null before the CCD is known.
    const CAd9847* front_end() const { return m_pAfe.get(); }

private:
    std::span<const CcdType> ccd_types() const override;
    int prepare_type() override;
    void start_ccd() override;
    void prepare_clock() override;
    void program_front_end() override;
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    void update_timing_and_chip();
    void update_gain();
    void update_offset();
    // Lowers a clock above 40000 kHz to it, and answers the row of the edge tables.
    int clockspeed_to_index();
    int apply_ad_parameters();
    int set_ad_parameter(const EdgeRow* edges, const DriveRow* drives);

    std::uint32_t m_valItype = 0;
    std::unique_ptr<CAd9847> m_pAfe;
    const EdgeTable* m_position = nullptr;
    EdgeTable m_adDefaults{};
    EdgeTable m_adEffective{};
    const DriveTable* m_ad_driver = nullptr;
};

}  // namespace ox
