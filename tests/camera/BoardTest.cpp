/*
 * Checks how a camera's numeric identifier is decoded, into board flags and into a colour
 * correction model where it has one.
 */
#include <gtest/gtest.h>

#include "camera/ColorCorrectionModel.h"
#include "camera/SensorServices.h"

namespace ox::test {
namespace {

TEST(Board, ColourBoardsHaveTheirCorrectionModel) {
    EXPECT_EQ(colorCorrectionModelOf(0x4000 | 0x80 | 124 | 1), 0x10040003);
    EXPECT_EQ(colorCorrectionModelOf(237), 0x10040002);
    EXPECT_EQ(colorCorrectionModelOf(0x40BD), 0x10040001);
    // An odd identifier is not enough: 109 has no model, though 237 has. 0x40BC differs from
    // 0x40BD in bit 0 alone and has none.
    EXPECT_FALSE(colorCorrectionModelOf(109));
    EXPECT_FALSE(colorCorrectionModelOf(0x40BC));
}

TEST(Board, FlagsFollowTheIdentifier) {
    const BoardFlags cmos = BoardFlags::fromId(0x40BC);
    EXPECT_TRUE(cmos.cmos);
    EXPECT_TRUE(cmos.extended);
    EXPECT_FALSE(cmos.optionalRam);
    // The variant bit counts only on a CMOS board.
    EXPECT_FALSE(BoardFlags::fromId(0x1000 | 60).cmosVariant);
    EXPECT_TRUE(BoardFlags::fromId(0x5000 | 60).cmosVariant);
    EXPECT_TRUE(BoardFlags::fromId(0x2000).optionalRam);
}

}  // namespace
}  // namespace ox::test
