/*
 * Checks what CDeviceFuncObj offers to every device, using a subclass with just enough overrides
 * to be created without a driver. The pixel format property belongs to the device object and
 * follows the list of supported formats, while timeout properties are made anew on each call. The
 * temperature test runs the whole callback path, from reading a property to the device's override
 * and back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "driverbase/DeviceFuncObj.h"
#include "tests/support/PropertyTesting.h"

namespace ox {
namespace {

// The using declarations make inherited members callable from the tests. CreateData returns null
// because no test here needs data for a request.
class TestDevice : public CDeviceFuncObj {
public:
    TestDevice() : CDeviceFuncObj(nullptr) {}
    int Execute(CProcHead* request) override { return ExecuteSuccessor(request); }
    int GetSensorColorMode(CCompAccess) override { return 1; }
    int OnDeviceTemperatureRead() override {
        // The property must be assigned before a read can lead here, since it starts out invalid.
        temperature.propWriteF(41.5);
        return 0;
    }

    using CDeviceFuncObj::AddPixelFormatEntry;
    using CDeviceFuncObj::CreateImageRequestTimeoutProperty;
    using CDeviceFuncObj::CreatePixelFormatProperty;
    using CDeviceFuncObj::GetTemperatureCallback;
    using CDeviceFuncObj::ResetPixelFormatEntries;

    CCompAccess temperature = CCompAccess::invalid();

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
};

TranslationDict dictionaryOf(CCompAccess property) {
    TranslationDict dictionary;
    property.propGetTranslationDict(dictionary);
    return dictionary;
}

TEST(DevicePixelFormat, ThePropertyExistsOnceInTheListOfTheFirstCall) {
    test::ScratchList first, second;
    TestDevice device;
    const CCompAccess property = device.CreatePixelFormatProperty(first, 3);
    // The device remembers its property, so the second call returns the first one and ignores the
    // new list. Code that needs the property in another list cannot get it this way.
    EXPECT_EQ(device.CreatePixelFormatProperty(second, 3), property);
    EXPECT_EQ(second.compGetParam12(), 0);
    EXPECT_EQ(property.propReadI(), -1);
    EXPECT_EQ(dictionaryOf(property), (TranslationDict{{"Auto", -1}}));
}

TEST(DevicePixelFormat, EntriesFollowTheSupportedFormats) {
    test::ScratchList list;
    TestDevice device;
    const CCompAccess property = device.CreatePixelFormatProperty(list, 0);
    device.AddPixelFormatEntry(ibpfMono8);
    // Adding a format twice leaves one entry and one supported format, so callers need not check
    // for duplicates.
    device.AddPixelFormatEntry(ibpfMono8);
    device.AddPixelFormatEntry(ibpfMono16);
    EXPECT_EQ(dictionaryOf(property), (TranslationDict{{"Auto", -1}, {"Mono8", 1}, {"Mono16", 2}}));
    EXPECT_EQ(device.GetSupportedFormats(), (std::set<TImageBufferPixelFormat>{ibpfMono8, ibpfMono16}));

    property.propWriteI(ibpfMono16);
    // The selected Mono16 loses its entry here, so the value has to return to -1, "Auto", the one
    // entry that survives. Otherwise the property would hold a value without a name.
    device.ResetPixelFormatEntries();
    EXPECT_EQ(dictionaryOf(property), (TranslationDict{{"Auto", -1}}));
    EXPECT_EQ(property.propReadI(), -1);
    EXPECT_TRUE(device.GetSupportedFormats().empty());
}

TEST(DeviceTimeout, EveryCallMakesANewProperty) {
    test::ScratchList list, another;
    // The function is called without a device, so there is no object that could remember an
    // earlier property. The range runs from 0 to the largest 32 bit int.
    const CCompAccess timeout = TestDevice::CreateImageRequestTimeoutProperty(list, 1);
    EXPECT_EQ(timeout.propReadI(), 2000);
    EXPECT_EQ(timeout.propMaxI(), 2147483647);
    EXPECT_EQ(timeout.propMinI(), 0);
    EXPECT_EQ(timeout.level(), Level::Advanced);
    EXPECT_NE(TestDevice::CreateImageRequestTimeoutProperty(another, 1), timeout);
}

TEST(DeviceOperations, WhatTheBaseCannotDoIsNotSupported) {
    TestDevice device;
    EXPECT_EQ(device.AcquisitionStart(), Result::NotSupported);
    EXPECT_EQ(device.AcquisitionStop(), Result::NotSupported);
    EXPECT_EQ(device.PrepareSettingLayout(nullptr), Result::NotSupported);
    EXPECT_EQ(device.GetColorCorrectionModel(), CDeviceFuncObj::kUserColorCorrectionModel);
}

TEST(DeviceCallbacks, ReadingTheTemperatureAsksTheDevice) {
    test::ScratchList list;
    TestDevice device;
    device.temperature = list.addDouble(0, "DeviceTemperature").value(0.0);
    const CCallbackHandle& callback = device.GetTemperatureCallback();
    EXPECT_EQ(&device.GetTemperatureCallback(), &callback);
    // The property starts at 0.0, so reading 41.5 proves that the callback ran and wrote the new
    // value before the read returned. The handle is the same object on each call, which lets one
    // device attach it repeatedly.
    device.temperature.compAttachCallback(callback);
    EXPECT_DOUBLE_EQ(device.temperature.propReadF(), 41.5);
}

}  // namespace
}  // namespace ox
