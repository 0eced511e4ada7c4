// A few rows of an image on their way from one pixel format to another, with one plane for each component.
// Bands are small enough for all steps of a conversion to stay in the processor's cache.
#pragma once

#include <cstdint>
#include <vector>

#include "imageproc/convert/FormatTraits.h"
#include "platform/primitives/Status.h"

namespace ox {

struct Band {
    // Holds bytes at a depth of 8 and words above. It lies in an image or in a BandMemory.
    using Plane = prim::ImageView<std::uint8_t>;

    ColourModel model;
    int depth;
    int components;
    std::array<Plane, 4> planes = {};

    template <class Sample>
    prim::ImageView<Sample> plane(int component) const {
        return planes[component].as<Sample>();
    }

    template <class Sample>
    prim::Planes<Sample, 3> threePlanes() const {
        return {plane<Sample>(0), plane<Sample>(1), plane<Sample>(2)};
    }

    int neutralChroma() const { return 1 << (depth - 1); }

    // Whether colour pixels of four samples have a fourth with a value: plane 3, behind the three components.
    bool hasFourth() const { return model == ColourModel::Rgb && planes[3].data != nullptr; }
};

// The planes of one band's intermediate results. They are kept for the next band and the next image.
class BandMemory {
public:
    // Takes back all planes; the next ones will have this size.
    void beginBand(int width, int height);

    Band::Plane takePlane(int depth);
    Band takeBand(ColourModel model, int depth, int components);

private:
    std::vector<std::vector<std::uint16_t>> m_planes;
    std::size_t m_taken = 0;
    int m_width = 0;
    int m_height = 0;
};

// Calls `function` with a value of the type that holds samples of that depth.
template <class Function>
void withSampleType(int depth, const Function& function) {
    if (depth == 8) {
        function(std::uint8_t{});
    } else {
        function(std::uint16_t{});
    }
}

// Throws EImageProcessing unless the primitive has succeeded. `kernel` is the step of the conversion that called it.
void checkConversion(prim::Status status, const char* primitive, const char* kernel = "DoExecute");

}  // namespace ox
