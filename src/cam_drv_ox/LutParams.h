// The look-up tables that the FPGA is to apply to the pixels. The sensor copies what the pointers show.
#pragma once

#include <array>
#include <cstdint>

namespace ox {

struct TLutParams {
    enum class ColorMode { OneTable = 0, ThreeTables = 1 };

    bool enable = false;
    ColorMode colorMode = ColorMode::OneTable;
    std::uint32_t aspectRatio = 0;
    std::uint32_t lutSize = 256;
    // Table 0 serves OneTable, tables 1 to 3 serve ThreeTables. Each is null or holds lutSize entries.
    std::array<const std::uint32_t*, 4> tables{};
};

}  // namespace ox
