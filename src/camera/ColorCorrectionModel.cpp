#include "camera/ColorCorrectionModel.h"

#include <utility>

namespace ox {

namespace {

// By the low byte of the board identifier.
constexpr std::pair<std::uint32_t, int> kModels[] = {
    {33, 0x10040007},  {161, 0x10040007}, {49, 0x1004000B},  {177, 0x1004000B}, {61, 0x10040001},
    {189, 0x10040001}, {65, 0x1004000C},  {193, 0x1004000C}, {93, 0x10040006},  {221, 0x10040006},
    {125, 0x10040003}, {253, 0x10040003}, {237, 0x10040002},
};

}  // namespace

std::optional<int> colorCorrectionModelOf(std::uint32_t boardId) {
    for (const auto& [id, model] : kModels) {
        if ((boardId & 0xFF) == id) {
            return model;
        }
    }
    return std::nullopt;
}

}  // namespace ox
