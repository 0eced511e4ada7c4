/*
 * Covers images that land in memory supplied by the application, and InstallBuffer(), which picks
 * and locks the buffer for an image. A request is first opened with ImageRequestConfigure(), which
 * makes its image properties writable; the unlock then checks the memory and either frees the
 * request or refuses and leaves it open for correction. Once accepted, the memory stays with the
 * request and is used when that request is claimed.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "tests/driverbase/DriverTesting.h"

namespace ox::test {
namespace {

// Not the first request in the free list, so the tests must name it through RequestToUse to get
// it.
constexpr int kRequest = 2;

class UserBuffer : public ::testing::Test, public DriverFixture {
public:
    CCompAccess image() const { return find(driver.request(kRequest), "Image"); }

    // Configures the request with the application's memory, and answers the unlock.
    int supply(void* data, int size) {
        EXPECT_EQ(driver.ImageRequestConfigure(kRequest), Result::Ok);
        EXPECT_EQ(driver.state(kRequest), RequestState::BeingConfigured);
        // MemoryMode 1 selects the application's memory, 0 gives it up again. appWrite() answers 0
        // when the write was accepted.
        EXPECT_EQ(appWrite(find(image(), "MemoryMode"), 1), 0);
        EXPECT_EQ(appWrite(find(image(), "Data"), data), 0);
        EXPECT_EQ(appWrite(find(image(), "Size"), size), 0);
        return driver.ImageRequestUnlock(kRequest);
    }
};

TEST_F(UserBuffer, TheImageArrivesInTheApplicationsMemory) {
    // 16 bytes more than the image needs: the memory may be larger than the image.
    std::vector<std::uint8_t> memory(kImageWidth * kImageHeight + 16, 0);
    ASSERT_EQ(supply(memory.data(), static_cast<int>(memory.size())), Result::Ok);
    EXPECT_EQ(driver.state(kRequest), RequestState::Idle);
    EXPECT_NE(appWrite(find(image(), "Size"), 1), 0);  // read-only again

    driver.control()[RequestControlEntry::RequestToUse].propWriteI(kRequest);
    ASSERT_EQ(driver.ImageRequestSingle(0), kRequest);
    ASSERT_EQ(driver.ImageRequestWaitFor(5000, 0), kRequest);
    EXPECT_EQ(memory[0], driver.head().pixelValue);
    EXPECT_EQ(memory[kImageWidth * kImageHeight - 1], driver.head().pixelValue);
    // The request shows the application's own address, so the pixels can be read without fetching
    // them from another buffer.
    EXPECT_EQ(find(image(), "Data").propReadP(), memory.data());
    EXPECT_EQ(driver.ImageRequestUnlock(kRequest), Result::Ok);
}

TEST_F(UserBuffer, BadMemoryIsRefusedAndTheRequestStaysConfigured) {
    std::vector<std::uint8_t> memory(64);
    EXPECT_EQ(supply(nullptr, 64), Result::UserBufferNull);
    EXPECT_TRUE(log.contains("Invalid user buffer assigned to request number 2"));
    // A refusal changes nothing, so a second unlock runs into the same check.
    EXPECT_EQ(driver.ImageRequestUnlock(kRequest), Result::UserBufferNull);

    EXPECT_EQ(appWrite(find(image(), "Data"), memory.data()), 0);
    // The pointer is valid by now, which leaves the size as the only fault.
    EXPECT_EQ(appWrite(find(image(), "Size"), 0), 0);
    EXPECT_EQ(driver.ImageRequestUnlock(kRequest), Result::UserBufferEmpty);
    EXPECT_EQ(driver.state(kRequest), RequestState::BeingConfigured);

    driver.GetInfoListHandle().child(InfoEntry::CaptureBufferAlignment).propWriteI(16);
    // Goes to the next multiple of 16 and one byte beyond. With an address 8 past a boundary that
    // is 8 + 1 = 9 bytes on; the most is 16 + 1 = 17, and 17 + 32 = 49 still fits into the 64
    // bytes.
    std::uint8_t* misaligned = memory.data() + (16 - reinterpret_cast<std::uintptr_t>(memory.data()) % 16) + 1;
    EXPECT_EQ(appWrite(find(image(), "Data"), misaligned), 0);
    EXPECT_EQ(appWrite(find(image(), "Size"), 32), 0);
    EXPECT_EQ(driver.ImageRequestUnlock(kRequest), Result::UserBufferMisaligned);
    EXPECT_TRUE(log.contains("Alignment needed: 16"));

    // Giving up the application's memory frees the request.
    EXPECT_EQ(appWrite(find(image(), "MemoryMode"), 0), 0);
    EXPECT_EQ(driver.ImageRequestUnlock(kRequest), Result::Ok);
    EXPECT_EQ(driver.state(kRequest), RequestState::Idle);
}

TEST_F(UserBuffer, AConfiguredRequestIsNotFree) {
    EXPECT_EQ(driver.ImageRequestConfigure(kRequest), Result::Ok);
    // BeingConfigured counts as in use, both for a second configure and for a capture that names
    // the request.
    EXPECT_EQ(driver.ImageRequestConfigure(kRequest), Result::RequestNotFree);
    driver.control()[RequestControlEntry::RequestToUse].propWriteI(kRequest);
    EXPECT_EQ(driver.ImageRequestSingle(0), Result::RequestNotFree);
}

TEST_F(UserBuffer, TheApplicationsBufferGoesToTheLastInstallation) {
    std::vector<std::uint8_t> memory(kImageWidth * kImageHeight, 0);
    ASSERT_EQ(supply(memory.data(), static_cast<int>(memory.size())), Result::Ok);
    CProcHead& request = *driver.GetRequest(kRequest);
    // Two new images precede the last one, so of three installations the third is to receive the
    // application's buffer.
    request.m_prepareMsg.m_newImageCount = 2;
    // A deque leaves its elements in place when it grows; in a vector the layout pointers kept in
    // installed would dangle.
    std::deque<CImageLayout2D> layouts;
    std::vector<CImageLayout2D*> installed;
    for (int i = 0; i < 3; ++i) {
        CImageLayout2D* layout = &layouts.emplace_back(ibpfMono8);
        // The call may point layout at another object, which is why the pointer is recorded only
        // afterwards.
        driver.InstallBuffer(&request, layout, ibpfMono8, kImageWidth, kImageHeight);
        installed.push_back(layout);
    }
    EXPECT_EQ(installed[0], &layouts[0]);
    EXPECT_EQ(installed[1], &layouts[1]);
    EXPECT_EQ(installed[2], &request.m_userBufferLayout);
    EXPECT_EQ(installed[2]->GetDataPtr(), memory.data());
    for (CImageLayout2D& layout : layouts) {
        // Gives back the locks of the installations; the user layout isn't in the deque and needs
        // its own call below.
        layout.UnlockBuffer();
    }
    request.m_userBufferLayout.UnlockBuffer();
}

}  // namespace
}  // namespace ox::test

namespace ox::test {
namespace {

TEST(InstallBuffer, CreatesLocksAndReusesBuffers) {
    DriverFixture fixture;
    CImageLayout2D layout(ibpfMono8);
    EXPECT_FALSE(fixture.driver.InstallBuffer(static_cast<CImageLayout2D*>(nullptr), ibpfMono8, 4, 4));
    EXPECT_TRUE(fixture.log.contains("Invalid image layout pointer"));

    // Without autoDelete the buffer outlives its unlock, so the next installation can be seen to
    // reuse it.
    fixture.driver.InstallBuffer(&layout, ibpfMono8, 4, 4, BufferOptions{.autoDelete = false});
    CBuffer* buffer = layout.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->IsLocked());
    layout.UnlockBuffer();
    // 2 x 2 pixels fit into the buffer made for 4 x 4, so the layout keeps it and only its
    // dimensions change. This installation takes no lock.
    fixture.driver.InstallBuffer(&layout, ibpfMono8, 2, 2, kKeptBuffer);
    EXPECT_EQ(layout.GetBuffer(), buffer);
    EXPECT_FALSE(buffer->IsLocked());
    EXPECT_EQ(layout.GetWidth(), 2);
}

}  // namespace
}  // namespace ox::test
