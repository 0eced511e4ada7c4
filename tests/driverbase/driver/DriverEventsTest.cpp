#include <gtest/gtest.h>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

class DriverEvents : public ::testing::Test, public DriverFixture {
public:
    CCompAccess settings(const char* name) const {
        return find(driver.GetLists().driverData, std::string("EventSubSystem/Settings/") + name);
    }
};

TEST_F(DriverEvents, ARegisteredEventStartsIgnored) {
    const CCompAccess arrival = settings("PnPArrival");
    EXPECT_EQ(text(arrival, "Mode"), "Ignore");
    EXPECT_EQ(find(arrival, "QueueDepth").propReadI(), 5);
    EXPECT_EQ(text(arrival, "Type"), "PnPArrival");
    const CCompAccess results = find(driver.GetLists().driverData, "EventSubSystem/Results/PnPArrival");
    EXPECT_EQ(find(results, "Count").propReadI(), -1);
    EXPECT_EQ(intsOf(find(results, "Timestamp")), (std::vector<int>{-1, -1}));
}

TEST_F(DriverEvents, AnIgnoredEventIsNeverSignalled) {
    driver.SignalEvent(detPnPRemoval, 0, 12345);
    CCompAccess results;
    EXPECT_EQ(driver.EventUpdateData(detPnPRemoval, results), Result::MissingParameter);
    EXPECT_EQ(results, CCompAccess::invalid());
    EXPECT_EQ(driver.EventWaitFor(0, detPnPRemoval), Result::EventWaitTimeout);
}

TEST_F(DriverEvents, ASignalIsWaitedForAndRead) {
    EXPECT_FALSE(driver.IsEventEnabled(detPnPRemoval));
    set(settings("PnPRemoval"), "Mode", "Notify");
    EXPECT_TRUE(driver.IsEventEnabled(detPnPRemoval));
    EXPECT_FALSE(driver.IsEventEnabled(detPnPArrival));
    EXPECT_FALSE(driver.IsEventEnabled(detFrameStart));  // never registered
    EXPECT_FALSE(find(settings("PnPRemoval"), "QueueDepth").isHidden());
    driver.SignalEvent(detPnPRemoval, 0, 12345);
    const CCompAccess waitFor = find(driver.GetLists().driverData, "EventSubSystem/EventWaitFor@iiiii");
    EXPECT_EQ(call(waitFor, 1000, detPnPArrival | detPnPRemoval, 0, 0), static_cast<int>(detPnPRemoval));

    std::vector<TaggedValue> parameters{TaggedValue::ofInt(detPnPRemoval), TaggedValue::ofInt(0),
                                        TaggedValue::ofInt(0)};
    EXPECT_EQ(callWith(find(driver.GetLists().driverData, "EventSubSystem/EventUpdateData@iiii"), parameters), 0);
    const CCompAccess results(parameters[1].handle());
    EXPECT_EQ(results.name(), "PnPRemoval");
    EXPECT_EQ(find(results, "Count").propReadI(), 1);
    EXPECT_EQ(intsOf(find(results, "Timestamp")), (std::vector<int>{12345, 0}));
}

TEST_F(DriverEvents, AMaskWithoutRegisteredTypesWaitsForNothing) {
    EXPECT_EQ(driver.EventWaitFor(kInfiniteTimeout, 0), 0);
    EXPECT_EQ(driver.EventWaitFor(kInfiniteTimeout, detFrameStart), 0);
    EXPECT_EQ(std::string(driver.GetEventName(3)), "BugInFunctionCDriver::GetEventName");
}

TEST_F(DriverEvents, RegistrationNeedsAnEventAndReportsFailure) {
    EXPECT_FALSE(driver.EventRegister(detFrameStart, nullptr));
    CEvent again(false, false, nullptr);
    EXPECT_FALSE(driver.EventRegister(detPnPArrival, &again));  // its lists exist already
    EXPECT_TRUE(log.contains("ox::CDriver::EventRegister"));
    EXPECT_FALSE(exists(driver.GetLists().driverData, "EventSubSystem/Settings/FrameStart"));
}

}  // namespace
}  // namespace ox::test
