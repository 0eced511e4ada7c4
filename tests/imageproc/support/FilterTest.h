// A fixture for running a filter on an image. Link with ox_imageproc_fixtures. Stages are tested with DriverRig.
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
#include <span>
#include <string>
#include <vector>

#include "imageproc/filters/FltBase.h"
#include "tests/driverbase/rig/DriverRig.h"
#include "tests/support/DebugCapture.h"

namespace ox::test {

// All of an image's bytes, as samples.
template <class Sample>
std::vector<Sample> samplesOf(const CImageLayout2D& image) {
    const auto* first = reinterpret_cast<const Sample*>(image.GetDataPtr());
    return {first, first + image.GetSize() / sizeof(Sample)};
}

class FilterTest : public testing::Test {
protected:
    CDriver& driver() { return m_rig.driver(); }
    CProcHead& request() { return m_rig.looseRequest(); }

    // A black image that lives as long as the test, locked like a captured one. Its memory has just the size of the
    // image, so that AddressSanitizer sees any overrun.
    CImageLayout2D& image(TImageBufferPixelFormat format, int width, int height);

    template <class Sample>
    CImageLayout2D& image(TImageBufferPixelFormat format, int width, int height, const std::vector<Sample>& samples) {
        CImageLayout2D& result = image(format, width, height);
        const std::size_t size = samples.size() * sizeof(Sample);
        EXPECT_EQ(size, result.GetSize());
        std::memcpy(result.GetDataPtr(), samples.data(), std::min<std::size_t>(size, result.GetSize()));
        return result;
    }

    // The next run delivers a new image into this memory, as into an application's.
    void supplyUserBuffer(std::span<std::uint8_t> memory) { m_userMemory = memory; }

    // Runs the filter as a capture of its own: a new image is taken from the filter, and lives as long as
    // the test.
    CImageLayout2D* run(CFltBase& filter, CImageLayout2D* input);

    // The warnings and errors since the last call.
    std::string log() { return m_debugOutput.take(); }

private:
    struct OwnedImage {
        std::vector<std::uint8_t> memory;
        CImageLayout2D layout{ibpfMono8};
    };

    CImageLayout2D& takeOver(CImageLayout2D& output);

    DebugCapture m_debugOutput;
    DriverRig m_rig;
    std::list<OwnedImage> m_images;
    std::span<std::uint8_t> m_userMemory;
};

}  // namespace ox::test
