// A driver with a loose request, for running filters and stages by hand
// without the worker thread. Images get locked buffers from the driver, as captured ones do.
#pragma once

#include <cstring>
#include <list>

#include <gtest/gtest.h>
#include <vector>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "tests/driverbase/DriverTesting.h"

namespace ox::test {

inline bool isLocked(const CImageLayout2D& image) {
    return image.GetBuffer() != nullptr && image.GetBuffer()->IsLocked();
}

// An image whose buffer has gone back has none.
template <class Sample>
std::vector<Sample> samplesOf(const CImageLayout2D& image) {
    if (image.GetDataPtr() == nullptr) {
        ADD_FAILURE() << "no pixels";
        return {};
    }
    std::vector<Sample> samples(static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() *
                                static_cast<std::size_t>(image.GetBytesPerPixel()) / sizeof(Sample));
    const std::size_t rowBytes = samples.size() * sizeof(Sample) / static_cast<std::size_t>(image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(samples.data()) + y * rowBytes,
                    image.GetDataPtr() + std::ptrdiff_t{y} * image.GetLinePitch(0), rowBytes);
    }
    return samples;
}

class StageRig : public DriverFixture {
public:
    StageRig() : request(CComponentList::AddCopy(m_requests, driver.GetRequestTemplateHandle(), "Request"), &driver) {
        log.take();
    }

    // Has the request use the driver's first setting. Once the stages have published their features, since the
    // request finds them as they are when it first sees the setting.
    void useFirstSetting(CProcHead& which) {
        which.SetRequestControl(driver.GetLists().requestControls.child(0));
        which.UpdateFromRequestControl();
    }

    // An entry of the request's "ImageProcessing" list.
    CCompAccess processing(EntryIndex entry) const { return request.GetImageProcessingFirstEntry()[entry]; }

    // An image of these samples, row after row, in a buffer of the driver's; a mosaic when parity is not negative.
    template <class Sample>
    CImageLayout2D& image(TImageBufferPixelFormat format, int width, int height, const std::vector<Sample>& samples,
                          int parity = -1, const BufferOptions& options = {}) {
        CImageLayout2D& layout = m_images.emplace_back(format);
        driver.InstallBuffer(&layout, format, width, height, options);
        const std::size_t bytes = std::min<std::size_t>(layout.GetSize(), samples.size() * sizeof(Sample));
        if (bytes > 0) {
            std::memcpy(layout.GetDataPtr(), samples.data(), bytes);
        }
        if (parity >= 0) {
            layout.SetAttribute(CImageLayout2D::baBayerMosaicParity, parity);
        }
        return layout;
    }

    // A mosaic whose red, green and blue samples each have one value, for parity 0 (G R / B G).
    CImageLayout2D& uniformMosaic(int width, int height, int red, int green, int blue,
                                  TImageBufferPixelFormat format = ibpfMono8) {
        std::vector<std::uint16_t> samples;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int phase = (x & 1) ^ (2 * (y & 1));
                samples.push_back(static_cast<std::uint16_t>(phase == 1 ? red : phase == 2 ? blue : green));
            }
        }
        if (CImageLayout2D::GetBytesPerPixel(format) == 1) {
            return image(format, width, height, std::vector<std::uint8_t>(samples.begin(), samples.end()), 0);
        }
        return image(format, width, height, samples, 0);
    }

private:
    ScratchList m_requests;

public:
    CProcHead request;

private:
    std::list<CImageLayout2D> m_images;
};

}  // namespace ox::test
