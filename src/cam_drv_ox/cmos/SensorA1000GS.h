// The 1280 x 960 global-shutter chip of the A1000 family. Its two known revisions take the same sequencer program and
// fixed settings at start-up; an unknown one runs on its own program.
#pragma once

#include "cam_drv_ox/cmos/SensorA1000.h"
#include "foundation/UsageInfo.h"

namespace ox {

class CSensorA1000GS final : public CSensorA1000 {
public:
    explicit CSensorA1000GS(CSensorInterface* services);

    // Writes "mt9m021_reg_<suffix>.txt" into the current directory: what the chip answers from first to last.
    void dump_i2c_reg_cache(std::uint32_t first, std::uint32_t last, const std::string& suffix);

private:
    enum class Revision { None = 0, First = 1, Second = 2, Unknown = 255 };

    void start_chip() override;
    std::string create_properties(bool unrecommendedClocks, bool color) override;

    void load_sequencer();
    void write_fixed_registers();

    Revision m_revision = Revision::None;

    USAGE(CSensorA1000GS)
};

}  // namespace ox
