#include <gtest/gtest.h>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

class DriverLists : public ::testing::Test, public DriverFixture {
public:
    DriverLists() : DriverFixture(DeviceOptions{.requestCount = 3, .resultQueueCount = 4}) {}
};

TEST_F(DriverLists, TheInstanceShowsItsListsInTheirPlaces) {
    const CCompAccess data = driver.GetLists().driverData;
    EXPECT_EQ(data.child(DriverDataEntry::ImagingSubsystem).name(), "ImagingSubsystem");
    EXPECT_EQ(data.child(DriverDataEntry::EventSubSystem).name(), "EventSubSystem");
    EXPECT_EQ(data.child(DriverDataEntry::Methods).name(), "Methods");
    EXPECT_EQ(data.child(DriverDataEntry::Statistics).name(), "Statistics");
    EXPECT_EQ(data.child(DriverDataEntry::System).name(), "System");
    EXPECT_EQ(data.child(DriverDataEntry::Info).name(), "Info");
    const CCompAccess imaging = data.child(DriverDataEntry::ImagingSubsystem);
    EXPECT_EQ(entryNames(imaging.child(ImagingEntry::Setting)), std::vector<std::string>{"Base"});
    EXPECT_EQ(entryNames(imaging.child(ImagingEntry::ImageRequestCtrl)), std::vector<std::string>{"Base"});
    EXPECT_EQ(entryNames(imaging.child(ImagingEntry::Requests)),
              (std::vector<std::string>{"Entry 0", "Entry 1", "Entry 2"}));
    EXPECT_EQ(entryNames(imaging.child(ImagingEntry::DeviceSpecificData)),
              (std::vector<std::string>{"DefectiveFilterParameter", "FlatFieldFilterParameter",
                                        "DarkCurrentFilterParameter"}));
    EXPECT_EQ(find(data, "Info/RecommendedListsForUIs").valCount(), 6);
    EXPECT_EQ(text(data, "Info/DeviceDriverVersion"), "unknown");  // no module of the family's name
    EXPECT_EQ(device.inUseCalls, std::vector<bool>{true});
}

TEST_F(DriverLists, TheRequestControlFollowsTheResultQueuesAndItsMode) {
    const CCompAccess control = driver.control();
    const CCompAccess queue = control[RequestControlEntry::ResultQueue];
    EXPECT_EQ(queue.propMinI(), 0);
    EXPECT_EQ(queue.propMaxI(), 3);
    EXPECT_EQ(driver.ImageRequestWaitFor(0, 3), Result::RequestWaitTimeout);
    EXPECT_EQ(driver.ImageRequestWaitFor(0, 4), Result::InvalidResultQueue);

    struct Case {
        const char* mode;
        bool setting, resultQueue, requestToUse;  // hidden
    };
    for (const Case& each : {Case{"UpdateBufferLayout", false, true, true}, Case{"Live", true, true, true},
                             Case{"Manual", false, false, false}}) {
        set(control.compGetParam3(), "Mode", each.mode);
        EXPECT_EQ(control[RequestControlEntry::Setting].isHidden(), each.setting) << each.mode;
        EXPECT_EQ(queue.isHidden(), each.resultQueue) << each.mode;
        EXPECT_EQ(control[RequestControlEntry::RequestToUse].isHidden(), each.requestToUse) << each.mode;
    }
}

TEST_F(DriverLists, AnAoiDescribesItself) {
    const CCompAccess aoi =
        CComponentList::AddCopy(driver.GetLists().hiddenRoot, driver.GetLists().aoiTemplate, "MyAoi");
    for (const auto& [name, value] : {std::pair{"X", 10}, {"Y", 20}, {"W", 640}, {"H", 480}}) {
        set(aoi, name, value);
    }
    EXPECT_EQ(aoi.textParam(CompParam::Description), "X:10 Y:20 W:640 H:480");
}

TEST_F(DriverLists, ANewRequestShowsItsDefaults) {
    const CCompAccess request = driver.request(0);
    EXPECT_EQ(text(request, "State"), "Idle");
    EXPECT_EQ(text(request, "Result"), "OK");
    EXPECT_EQ(find(request, "Info/FrameNr").propReadI64(), -1);
    EXPECT_EQ(find(request, "Info/Gain_dB").propReadF(), -1.0);
    EXPECT_EQ(find(request, "Info/VideoChannel").propReadI(), 0);
    const CCompAccess result = find(request, "Result");
    EXPECT_EQ(result.propWriteS("No buffer available").propReadI(), -2147483647);
}

TEST_F(DriverLists, ASettingSwitchesTheInformationOfItsRequests) {
    const CCompAccess switches = find(driver.GetLists().baseSetting, "RequestInfo");
    for (const CCompAccess each : switches.children()) {
        const bool always = each.compIndex() <= static_cast<int>(RequestInfoEntry::SettingUsed);
        EXPECT_EQ(each.propReadI(), always ? 1 : 0) << each.name();
        EXPECT_EQ(each.isWritable(), !always) << each.name();
    }
    set(switches, "Gain_dB", "On");
    driver.control()[RequestControlEntry::Setting].propWriteI(static_cast<int>(driver.GetLists().baseSetting.hObj()));
    const int number = driver.ImageRequestSingle(0);
    ASSERT_EQ(driver.ImageRequestWaitFor(5000, 0), number);
    const CCompAccess info = find(driver.request(number), "Info");
    EXPECT_FALSE(info.child(RequestInfoEntry::Gain_dB).isHidden());
    EXPECT_TRUE(info.child(RequestInfoEntry::ExposeTime_us).isHidden());
    EXPECT_FALSE(info.child(RequestInfoEntry::FrameNr).isHidden());
    EXPECT_EQ(text(driver.request(number), "Info/SettingUsed"), "Base");
}

TEST(DeviceInformation, JoinsTheSwitchesBehindTheDriversOwn) {
    FakeDevice device;
    TestDriver driver(device, false, true);
    const CCompAccess switches = find(driver.GetLists().baseSetting, "RequestInfo");
    const CCompAccess own = switches.child(RequestInfoEntry::FirstDeviceSpecific);
    EXPECT_EQ(own.name(), "TransferDelay_us");
    EXPECT_EQ(own.propReadI(), 1);
    EXPECT_TRUE(own.isWritable());
    EXPECT_EQ(switches.compGetParam12(), 10);
    EXPECT_EQ(find(driver.request(0), "Info/TransferDelay_us").propReadI(), -1);
}

TEST_F(DriverLists, SystemSettingsTakeEffect) {
    const CCompAccess system = driver.GetLists().system;
    EXPECT_EQ(find(system, "RequestCount").propReadI(), 3);
    set(system, "RequestCount", 5);
    EXPECT_EQ(entryNames(driver.GetLists().requests).back(), "Entry 4");
    EXPECT_EQ(driver.GetRequestCount(), 5);
    EXPECT_NE(appWrite(find(system, "RequestCount"), 32768), 0);

    driver.head().hold = true;
    const int number = driver.ImageRequestSingle(0);
    set(system, "RequestCount", 2);
    EXPECT_EQ(find(system, "RequestCount").propReadI(), 5);
    EXPECT_TRUE(log.contains("Request count cannot be reduced as 1 requests are currently in use"));

    driver.ImageRequestReset(0, 0);
    EXPECT_EQ(driver.state(number), RequestState::Idle);
    set(system, "RequestCount", 2);
    EXPECT_EQ(entryNames(driver.GetLists().requests), (std::vector<std::string>{"Entry 0", "Entry 1"}));

    set(system, "WorkerPriority", "Above");
    EXPECT_EQ(driver.GetWorkerPriority(), tpAboveNormal);
}

TEST_F(DriverLists, TheLayoutRequestIsHiddenAndHasNoNumber) {
    const CCompAccess layout = driver.GetLists().info.child(InfoEntry::CurrentRequestLayout);
    EXPECT_EQ(layout.name(), "CurrentRequestLayout");
    EXPECT_TRUE(layout.isHidden());
    EXPECT_TRUE(layout.compFirstChild().isHidden());
}

}  // namespace
}  // namespace ox::test
