/*
 * Checks within a whole driver that memory initialisation reaches the images of requests but
 * spares buffers that are meant to keep their contents. The fixture switches it on through the
 * driver's system list, and the tests install buffers with InstallBuffer and look at the bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

constexpr std::uint8_t kFill = 7;
constexpr std::uint8_t kKept = 0x33;

class DriverMemoryInit : public testing::Test, public DriverFixture {
protected:
    // The request is a copy of the driver's template placed in requests, so that list has to be
    // declared before it.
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
    // Byte 0 rules out a ramp, which would start at 0; byte 7 is the last of 4 x 2.
    EXPECT_EQ(layout->GetDataPtr()[0], kFill);
    EXPECT_EQ(layout->GetDataPtr()[7], kFill);
    layout->UnlockBuffer();
}

TEST_F(DriverMemoryInit, ThePatternMethodLoadsTheNamedFile) {
    const CCompAccess system = driver.GetLists().system;
    const std::filesystem::path file = std::filesystem::path(std::getenv("OX_HOME")) / "pattern.bin";
    std::ofstream(file, std::ios::binary) << "xyz";
    set(system, "MemoryInit/MemoryInitPatternFileName", file.string());
    EXPECT_EQ(call(find(system, "MemoryInit/MemoryInitPatternLoad@i")), 0);
    set(system, "MemoryInit/MemoryInitMode", "Pattern");

    CImageLayout2D capture(ibpfMono8);
    CImageLayout2D* layout = &capture;
    driver.InstallBuffer(&request, layout, ibpfMono8, 4, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(layout->GetDataPtr()), 8), "xyzxyzxy");
    layout->UnlockBuffer();
}

// The sums of a calibration live in such a buffer from one image to the next.
TEST_F(DriverMemoryInit, AFiltersOwnBufferKeepsItsContents) {
    CImageLayout2D sums(ibpfMono8);
    driver.InstallBuffer(&sums, ibpfMono8, 4, 2, kKeptBuffer);
    std::memset(sums.GetDataPtr(), kKept, sums.GetSize());
    driver.InstallBuffer(&sums, ibpfMono8, 4, 2, kKeptBuffer);
    // Filling is switched on here as well, so a fill during the second install would have left 7
    // in place of 0x33.
    EXPECT_EQ(sums.GetDataPtr()[0], kKept);
    EXPECT_EQ(sums.GetDataPtr()[7], kKept);
}

}  // namespace
}  // namespace ox::test
