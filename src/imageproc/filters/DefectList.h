// The defect list of the defective-pixel correction and its stored record: a 16-byte head (value width 12, the
// number of values, twelve zero bytes) and the positions' x and y, in list order, packed into 12-bit values. Any
// thread; a list is guarded by its owner.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ox {

struct DefectPosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;

    bool operator==(const DefectPosition&) const = default;
};

using DefectList = std::vector<DefectPosition>;

inline constexpr std::uint32_t kDefectValueWidth = 12;
inline constexpr std::size_t kDefectRecordHeadSize = 16;

std::vector<std::uint8_t> buildDefectListRecord(const DefectList& list);

// Empty for a record too short to hold a word; the width field is not consulted. `complete` tells whether the words
// held all the values that the head counts.
struct ParsedDefectList {
    DefectList positions;
    bool complete = true;
};
std::optional<ParsedDefectList> parseDefectListRecord(std::span<const std::uint8_t> record);

}  // namespace ox
