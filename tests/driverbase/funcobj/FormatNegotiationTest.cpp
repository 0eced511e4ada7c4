#include <gtest/gtest.h>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

using Formats = std::vector<TImageBufferPixelFormat>;

class FormatNegotiation : public testing::Test, public DriverFixture {
protected:
    FormatNegotiation()
        : request(CComponentList::AddCopy(requests, driver.GetRequestTemplateHandle(), "Request"), &driver) {}

    Formats& candidates() { return request.m_prepareMsg.m_acceptableFormats; }

    ScratchList requests;
    CProcHead request;
};

TEST_F(FormatNegotiation, AStageKeepsWhatItAcceptsInTheOrderOfPreference) {
    candidates() = {ibpfMono16, ibpfRGB888Packed, ibpfMono8};
    const Formats previous = CFuncObj::BuildSupportedFormatList(request, {ibpfMono8, ibpfMono16});
    EXPECT_EQ(candidates(), (Formats{ibpfMono16, ibpfMono8}));
    EXPECT_EQ(previous, (Formats{ibpfMono16, ibpfRGB888Packed, ibpfMono8}));
    EXPECT_TRUE(CFuncObj::IsFormatSupported(request, ibpfMono8));
    EXPECT_FALSE(CFuncObj::IsFormatSupported(request, ibpfRGB888Packed));
}

TEST_F(FormatNegotiation, AStageThatAcceptsNothingLeavesNothing) {
    candidates() = {ibpfMono8};
    EXPECT_EQ(CFuncObj::BuildSupportedFormatList(request, {}), (Formats{ibpfMono8}));
    EXPECT_TRUE(candidates().empty());
}

TEST_F(FormatNegotiation, TheDeviceNarrowsToWhatItCanTransfer) {
    struct Head : CDeviceFuncObj {
        using CDeviceFuncObj::AddPixelFormatEntry;
        using CDeviceFuncObj::CDeviceFuncObj;
        int Execute(CProcHead*) override { return 0; }
        int GetSensorColorMode(CCompAccess) override { return 1; }
        std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
    } head(&driver);
    head.AddPixelFormatEntry(ibpfMono8);
    head.AddPixelFormatEntry(ibpfMono12Packed_V2);
    candidates() = {ibpfMono16, ibpfMono12Packed_V2, ibpfMono8};
    head.BuildSupportedFormats(request);
    EXPECT_EQ(candidates(), (Formats{ibpfMono12Packed_V2, ibpfMono8}));
}

}  // namespace
}  // namespace ox::test
