// What the MT9V033 board makes of the camera list at its arrival, as a client of the driver sees it.
#include <gtest/gtest.h>

#include "tests/camera/driver/CameraTesting.h"

namespace ox::test {
namespace {

TEST(SensorList, TheExtendedMt9v033BoardTailorsTheBaseSetting) {
    OpenedCamera open;  // 0x40BC: identifier 188, extended
    const CCompAccess camera = find(open.base(), "Camera");
    const CCompAccess gain = find(camera, "Gain_dB");
    EXPECT_EQ(gain.propReadF(-2), -1.0);
    EXPECT_EQ(gain.propReadF(-1), 12.0);
    EXPECT_EQ(find(camera, "Expose_us").propReadI(), 20000);
    EXPECT_EQ(find(camera, "Aoi/W").propReadI(-1), 752);
    EXPECT_EQ(find(camera, "Aoi/H").propReadI(-2), 4);
    EXPECT_EQ(find(camera, "Aoi/X").propReadI(-1), 750);
    EXPECT_EQ(find(camera, "OffsetAutoBlackLevel").propReadI(), 2);
    EXPECT_EQ(find(camera, "PixelClock_KHz").propReadI(), 27000);
    EXPECT_EQ(text(camera, "ExposeMode"), "Overlapped");
    const TranslationDict binning = dictionaryOf(find(camera, "BinningMode"));
    EXPECT_EQ(binning, (TranslationDict{{"Off", 0}, {"BinningV", 2}, {"BinningH", 1}, {"BinningHV", 3}}));
    // The HDR list of this board, with the knee points' defaults.
    EXPECT_EQ(find(camera, "HDRControl/HDRKneePoints/HDRKneePoint-0/HDRControlVoltage_mV").propReadI(), 3030);
    EXPECT_EQ(find(camera, "HDRControl/HDRKneePoints/HDRKneePoint-1/HDRExposure_ppm").propReadI(), 3906);
}

}  // namespace
}  // namespace ox::test
