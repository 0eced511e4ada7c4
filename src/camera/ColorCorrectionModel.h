// The colour-correction model that the colour-twist stage applies to the images of a colour board.
#pragma once

#include <cstdint>
#include <optional>

namespace ox {

// Nothing for a grey board and for colour boards without a model of their own.
std::optional<int> colorCorrectionModelOf(std::uint32_t boardId);

}  // namespace ox
