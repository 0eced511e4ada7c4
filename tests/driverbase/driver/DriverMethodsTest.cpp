#include <gtest/gtest.h>

#include <stdexcept>

#include "driverbase/RequestArray.h"
#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

class DriverMethods : public ::testing::Test, public DriverFixture {};

TEST_F(DriverMethods, CreateSettingChecksItsNamesAndHandsBackTheNewList) {
    const CCompAccess create = driver.method("CreateSetting@iss");
    EXPECT_EQ(call(create, "A", ""), Result::MissingParameter);
    EXPECT_TRUE(log.contains("The name of the source setting must be specified"));

    std::vector<TaggedValue> parameters{tagged("A"), tagged("Base"), TaggedValue::ofInt(0)};
    EXPECT_EQ(callWith(create, parameters), Result::Ok);
    EXPECT_EQ(static_cast<int>(parameters[2].tag), 6);
    const CCompAccess created(static_cast<CompHandle>(parameters[2].value.i));
    EXPECT_EQ(created.name(), "A");
    EXPECT_EQ(text(created, "BasedOn"), "Base");
}

TEST_F(DriverMethods, CreateSettingReportsAMissingSource) {
    const int result = call(driver.method("CreateSetting@iss"), "A", "NoSuchSetting");
    EXPECT_LT(result, 0);
    EXPECT_FALSE(driver.GetLists().settings.findChild("A").compIsValid());
}

TEST_F(DriverMethods, ARequestControlIsCopiedFromAnother) {
    EXPECT_EQ(call(driver.method("CreateRequestControl@iss"), "Second", "Base"), Result::Ok);
    EXPECT_EQ(entryNames(driver.GetLists().requestControls), (std::vector<std::string>{"Base", "Second"}));
    EXPECT_GE(call(driver.method("ImageRequestSingle@ii"), 1), 0);
}

TEST_F(DriverMethods, TheRequestMethodsReachTheDriver) {
    const int number = call(driver.method("ImageRequestSingle@ii"), 0);
    ASSERT_GE(number, 0);
    EXPECT_EQ(call(driver.method("ImageRequestWaitFor@iii"), 5000, 0), number);
    EXPECT_EQ(call(driver.method("ImageRequestUnlock@ii"), number), Result::Ok);
    EXPECT_EQ(call(driver.method("ImageRequestReset@iii"), 0, 0), Result::Ok);
    EXPECT_EQ(call(driver.method("ImageRequestConfigure@ii"), 9), Result::InvalidRequestNumber);
}

TEST_F(DriverMethods, SettingsMethodsCheckTheirParameters) {
    EXPECT_EQ(driver.callSaveSettings({tagged("name"), tagged(1)}), Result::WrongParameterCount);
    EXPECT_TRUE(log.contains("Invalid parameter count(got 2, need: 3)"));
    EXPECT_EQ(driver.callLoadSettings({tagged("name"), tagged(1)}), Result::WrongParameterCount);
    EXPECT_TRUE(log.contains("Invalid parameter count(got: 2, need: 3)"));
    EXPECT_EQ(driver.callLoadSettings({}), Result::MissingParameter);
    EXPECT_EQ(driver.callSaveSettings({TaggedValue::ofText(nullptr), tagged(1), tagged(1)}), Result::MissingParameter);
    EXPECT_TRUE(log.contains("No parameters specified"));
}

TEST_F(DriverMethods, AMethodWithoutItsObjectDoesNothing) {
    const TaggedValue notAPointer = TaggedValue::ofInt(1);
    const CCompAccess method =
        ListBuilder(driver.GetLists().callbacks)
            .addMethod(kAnyIndex, "Orphan@ii", {handler<&CDriver::ImageRequestUnlock>(&driver).function, nullptr});
    EXPECT_EQ(call(method, 0), Result::InvalidObject);
    const auto stub = handler<&CDriver::ImageRequestUnlock>(&driver).function;
    TaggedValue parameter = TaggedValue::ofInt(0);
    EXPECT_EQ(stub(method.hObj(), 0, &notAPointer, 1, &parameter, 1), Result::InvalidObject);
    EXPECT_EQ(stub(method.hObj(), 0, nullptr, 0, &parameter, 1), Result::InvalidObject);
}

TEST_F(DriverMethods, GetInstanceGivesTheDriver) {
    void* object = nullptr;
    driver.method("GetInstance@p").readPointer(object);
    EXPECT_EQ(object, &driver);
}

TEST(DriverDeleteInstance, DeletesNothingWithoutAnObject) {
    ScratchList data;
    const ListBuilder methods = data.addList(DriverDataEntry::Methods, "Methods");
    const TaggedValue none = TaggedValue::ofPointer(nullptr);
    methods.methRegister("GetInstance@p",
                         handler<&CDriver::ImageRequestUnlock>(static_cast<CDriver*>(nullptr)).function, &none, 1,
                         CompFlag::Read, MethodEntry::GetInstance);
    EXPECT_EQ(DriverDeleteInstance(data), Result::Ok);
    // The caller learns why nothing could be deleted.
    EXPECT_NE(errorOf([] { DriverDeleteInstance(ScratchList()); }), 0);
}

TEST(DriverDeleteInstance, DeletesTheDriverOfTheList) {
    FakeDevice device;
    auto* driver = new TestDriver(device);
    const CCompAccess data = driver->GetHandle();
    EXPECT_EQ(DriverDeleteInstance(data), Result::Ok);
    EXPECT_FALSE(data.compIsValid());
    EXPECT_EQ(device.inUseCalls, (std::vector<bool>{true, false}));
}

TEST(DriverLifetime, AFailedStartEndsTheWorkerAndLeavesNothingBehind) {
    FakeDevice device;
    EXPECT_THROW(TestDriver(device, true), EDriver);
    EXPECT_EQ(device.inUseCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(exists(CCompAccess(), device.name()));
    TestDriver again(device);  // the names are free again
    EXPECT_GE(again.ImageRequestSingle(0), 0);
}

TEST(IsAligned, TakesOnlyPowersOfTwo) {
    EXPECT_TRUE(IsAligned(64, 16));
    EXPECT_FALSE(IsAligned(72, 16));
    EXPECT_TRUE(IsAligned(72, 1));
    for (std::uint64_t bad : {0, 24}) {
        EXPECT_THROW(IsAligned(64, bad), std::invalid_argument) << bad;
    }
}

}  // namespace
}  // namespace ox::test
