// A rectangle of pixels in memory that someone else owns: what every imaging primitive works on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ox::prim {

// The number of samples in a pixel is not part of the view; a primitive takes it as a template argument.
template <class Sample>
struct ImageView {
    Sample* data = nullptr;
    int pitch = 0;  // bytes from one row to the next
    int width = 0;  // pixels
    int height = 0;

    Sample* row(int y) const {
        using Byte = std::conditional_t<std::is_const_v<Sample>, const std::byte, std::byte>;
        return reinterpret_cast<Sample*>(reinterpret_cast<Byte*>(data) + std::ptrdiff_t{y} * pitch);
    }

    // A part of an image that has `channels` samples in a pixel. A view of nothing stays one.
    ImageView region(int x, int y, int regionWidth, int regionHeight, int channels = 1) const {
        return {data ? row(y) + std::ptrdiff_t{x} * channels : nullptr, pitch, regionWidth, regionHeight};
    }

    ImageView rows(int first, int count) const { return region(0, first, width, count); }

    // The same rows cut into more or fewer pixels, e.g. three times as many to treat all samples of RGB alike.
    ImageView withWidth(int newWidth) const { return {data, pitch, newWidth, height}; }

    // The same memory read as samples of another type.
    template <class Other>
    ImageView<Other> as() const {
        return {reinterpret_cast<Other*>(data), pitch, width, height};
    }

    operator ImageView<const Sample>() const requires(!std::is_const_v<Sample>) { return {data, pitch, width, height}; }
};

// One single-channel view for each channel of an image.
template <class Sample, std::size_t Count>
using Planes = std::array<ImageView<Sample>, Count>;

template <class Sample, std::size_t Count>
std::array<Sample*, Count> rowsOf(const Planes<Sample, Count>& planes, int y) {
    std::array<Sample*, Count> rows;
    for (std::size_t i = 0; i < Count; ++i) {
        rows[i] = planes[i].row(y);
    }
    return rows;
}

}  // namespace ox::prim
