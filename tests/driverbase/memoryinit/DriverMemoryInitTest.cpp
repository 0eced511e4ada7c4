#include <gtest/gtest.h>

#include <cstring>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

constexpr std::uint8_t kFill = 7;
constexpr std::uint8_t kKept = 0x33;

class DriverMemoryInit : public testing::Test, public DriverFixture {
protected:
    DriverMemoryInit()
        : request(CComponentList::AddCopy(requests, driver.GetRequestTemplateHandle(), "Request"), &driver) {
        set(driver.GetLists().system, "MemoryInit/MemoryInitValue", int{kFill});
        set(driver.GetLists().system, "MemoryInit/MemoryInitEnable", "On");
    }

    ScratchList requests;
    CProcHead request;
};

TEST_F(DriverMemoryInit, ARequestsImageIsFilled) {
    CImageLayout2D capture(ibpfMono8);
    CImageLayout2D* layout = &capture;
    driver.InstallBuffer(&request, layout, ibpfMono8, 4, 2);
    EXPECT_EQ(layout->GetDataPtr()[0], kFill);
    EXPECT_EQ(layout->GetDataPtr()[7], kFill);
    layout->UnlockBuffer();
}

// The sums of a calibration live in such a buffer from one image to the next.
TEST_F(DriverMemoryInit, AFiltersOwnBufferKeepsItsContents) {
    CImageLayout2D sums(ibpfMono8);
    driver.InstallBuffer(&sums, ibpfMono8, 4, 2, kKeptBuffer);
    std::memset(sums.GetDataPtr(), kKept, sums.GetSize());
    driver.InstallBuffer(&sums, ibpfMono8, 4, 2, kKeptBuffer);
    EXPECT_EQ(sums.GetDataPtr()[0], kKept);
    EXPECT_EQ(sums.GetDataPtr()[7], kKept);
}

}  // namespace
}  // namespace ox::test
