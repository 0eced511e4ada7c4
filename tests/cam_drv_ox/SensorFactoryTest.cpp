/*
 * Checks that createSensor picks the driver from the board id, and what the queries that need no
 * sensor tell about an id. The drivers get fake services, so a test can see the log line and that
 * creating a sensor causes no traffic.
 */
#include <gmock/gmock.h>

#include "cam_drv_ox/SensorFactory.h"
#include "cam_drv_ox/cmos/SensorMT9V033.h"
#include "foundation/UsageInfo.h"
#include "tests/cam_drv_ox/support/FakeSensorServices.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(SensorFactory, ChoosesTheDriverByBoardTypeAlone) {
    FakeSensorServices camera;
    // The ids differ in bits 0, 7, 12 and 13, and none of these changes the driver.
    for (const std::uint32_t board : {0x403C, 0x40BC, 0x70BD}) {
        EXPECT_NE(dynamic_cast<CSensorMT9V033*>(createSensor(board, camera, "Arrival").get()), nullptr);
    }
    EXPECT_TRUE(camera.logged("Arrival: Found Sensor Type Micron MT9V034 (id=70bd)."));
    EXPECT_THAT(camera.traffic, ElementsAre());
}

// Every driver is a counted class of the usage report, under its own name.
TEST(SensorFactory, EachDriverIsCountedWhileItLives) {
    struct Board {
        std::uint32_t id;
        const char* usageName;
    };
    constexpr Board kBoards[] = {
        {0x00, "CSensorCCD"},     {0x80, "CSensorCCDAfe"},   {0x28, "CSensorKAC2"},
        {0x2C, "CSensorMT9M001"}, {0x5C, "CSensorMT9P031"},  {0x3C, "CSensorMT9V033"},
        {0x6C, "CSensorA1000GS"}, {0x7C, "CSensorA1000ERS"}, {0xCC, "CSensorMT9J003"},
    };
    FakeSensorServices camera;
    for (const Board& board : kBoards) {
        SCOPED_TRACE(board.usageName);
        ASSERT_EQ(UsageInfo::getInstanceCount(board.usageName), 0);
        {
            // Lives only in this block, so the count after it must be back at 0.
            const std::unique_ptr<CSensor> sensor = createSensor(board.id, camera, "Arrival");
            EXPECT_EQ(UsageInfo::getInstanceCount(board.usageName), 1);
        }
        EXPECT_EQ(UsageInfo::getInstanceCount(board.usageName), 0);
    }
}

TEST(SensorFactory, RefusesAnUnknownBoard) {
    FakeSensorServices camera;
    EXPECT_THAT([&] { createSensor(4, camera, "Arrival"); },
                testing::Throws<Eox>(testing::Property(&Eox::getErrorCode, -9)));
    EXPECT_TRUE(camera.logged("Arrival: No valid Sensor Type found (id=4)."));
    // The query answers an unknown board with an empty optional instead of an exception.
    EXPECT_FALSE(sensorHdrFeaturesOf(4));
}

TEST(SensorFactory, TellsWhatABoardNeedsBeforeItsSensorExists) {
    // The three ids differ in the lowest two bits alone: 0 is grey, 1 is Bayer, 2 is unknown.
    EXPECT_EQ(sensorColorModeOf(0x40BC), SensorColorMode::Grey);
    EXPECT_EQ(sensorColorModeOf(0x40BD), SensorColorMode::BayerMosaic);
    EXPECT_EQ(sensorColorModeOf(0x40BE), SensorColorMode::Unknown);

    EXPECT_THAT(sensorHdrFeaturesOf(0x403D), testing::Optional(testing::FieldsAre(2, 6, true)));

    // The slow clock file needs both 0x4000 and 0x80 in the id; 0x403C lacks the second and 0x00BC
    // the first.
    EXPECT_THAT(fpgaFileChoicesOf(0x40BD), ElementsAre(Pair("SlowClock", 3)));
    EXPECT_THAT(fpgaFileChoicesOf(0x403C), ElementsAre());
    EXPECT_THAT(fpgaFileChoicesOf(0x00BC), ElementsAre());
}

}  // namespace
}  // namespace ox::test
