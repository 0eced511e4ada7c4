// A fixture for running a filter on an image, as the stages do, with a driver over a made-up device.
//
//     class Mirror : public test::FilterTest {};
//     TEST_F(Mirror, FlipsARow) {
//         CImageLayout2D* result = run(filter, &image<std::uint8_t>(ibpfMono8, 2, 1, {1, 2}));
//         EXPECT_THAT(test::samplesOf<std::uint8_t>(*result), ElementsAre(2, 1));
//         EXPECT_EQ(log(), "");
//     }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driverbase/ProcHead.h"
#include "driverbase/image/Buffer.h"
#include "foundation/CompAccess.h"
#include "imageproc/filters/FltBase.h"
#include "tests/driverbase/DriverTesting.h"

namespace ox::test {

// All of an image's bytes, as samples.
template <class Sample>
std::vector<Sample> samplesOf(const CImageLayout2D& image) {
    const auto* first = reinterpret_cast<const Sample*>(image.GetDataPtr());
    return {first, first + image.GetSize() / sizeof(Sample)};
}

class FilterTest : public testing::Test {
protected:
    FilterTest()
        : m_request(CComponentList::AddCopy(m_rig.driver.GetLists().requests, m_rig.driver.GetLists().requestTemplate,
                                            "Filter test", kFirstFreeIndex),
                    &m_rig.driver) {
        log();
    }

    CDriver& driver() { return m_rig.driver; }
    CProcHead& request() { return m_request; }

    // A black image that lives as long as the test, locked like a captured one. Its memory has just the size of the
    // image, so that AddressSanitizer sees any overrun.
    CImageLayout2D& image(TImageBufferPixelFormat format, int width, int height) {
        OwnedImage& owned = m_images.emplace_back();
        owned.layout.Allocate(format, width, height);
        owned.memory.assign(std::max<std::uint64_t>(owned.layout.GetSize(), 1), 0);
        owned.layout.AttachBuffer(std::make_unique<CUserSuppliedBuffer>(owned.memory.data(), owned.memory.size()));
        owned.layout.GetBuffer()->Lock();
        return owned.layout;
    }

    template <class Sample>
    CImageLayout2D& image(TImageBufferPixelFormat format, int width, int height, const std::vector<Sample>& samples) {
        CImageLayout2D& result = image(format, width, height);
        const std::size_t size = samples.size() * sizeof(Sample);
        EXPECT_EQ(size, result.GetSize());
        std::memcpy(result.GetDataPtr(), samples.data(), std::min<std::size_t>(size, result.GetSize()));
        return result;
    }

    // The next run delivers a new image into this memory, as into an application's.
    void supplyUserBuffer(std::span<std::uint8_t> memory) {
        m_request.m_userBufferLayout.AttachBuffer(std::make_unique<CUserSuppliedBuffer>(memory.data(), memory.size()));
    }

    // Runs the filter as a capture of its own. A new image that the filter delivers in a buffer of the driver's is
    // taken over, and lives as long as the test.
    CImageLayout2D* run(CFltBase& filter, CImageLayout2D* input) {
        m_request.m_userBufferInstalled = false;
        m_request.m_prepareMsg.m_newImageCount = 0;
        CImageLayout2D* result = filter.Execute(&driver(), &m_request, input);
        if (result == nullptr || result == input || result == &m_request.m_userBufferLayout) {
            return result;
        }
        OwnedImage& owned = m_images.emplace_back();
        owned.layout.Allocate(result->GetPixelFormat(), result->GetWidth(), result->GetHeight());
        for (int channel = 0; channel < result->GetChannelCount(); ++channel) {
            owned.layout.SetLinePitch(result->GetLinePitch(channel), channel);
        }
        owned.layout.CopyAttributes(*result);
        owned.layout.AttachBuffer(result->DetachBuffer());
        return &owned.layout;
    }

    // The warnings and errors since the last call.
    std::string log() { return m_rig.log.take(); }

private:
    struct OwnedImage {
        std::vector<std::uint8_t> memory;
        CImageLayout2D layout{ibpfMono8};
    };

    DriverFixture m_rig;
    CProcHead m_request;
    std::list<OwnedImage> m_images;
};

}  // namespace ox::test
