#include "platform/primitives/ColourTwist.h"

#include <cmath>
#include <limits>

namespace ox::prim {
namespace {

template <class Sample>
void twistOne(Sample& s0, Sample& s1, Sample& s2, const TwistMatrix& m) {
    constexpr float kMaximum = std::numeric_limits<Sample>::max();
    const float in[3] = {static_cast<float>(s0), static_cast<float>(s1), static_cast<float>(s2)};
    Sample* out[3] = {&s0, &s1, &s2};
    for (int i = 0; i < 3; ++i) {
        const float sum = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2] + m[i][3];
        // Rounds half up: floor(half) is above 0 exactly when half reaches 1, and truncation is floor from there
        // on, so no call to floor is needed. A NaN from the matrix compares false with both limits and becomes 0.
        const float half = sum + 0.5f;
        *out[i] = !(half >= 1.0f)    ? Sample{0}
                  : half >= kMaximum ? static_cast<Sample>(kMaximum)
                                     : static_cast<Sample>(half);
    }
}

}  // namespace

template <class Sample, int Channels>
Status colourTwist(ImageView<Sample> image, const TwistMatrix& matrix) {
    static_assert(Channels == 3 || Channels == 4);
    const Status status = validate(image);
    if (status != Status::Ok) {
        return status;
    }
    for (int y = 0; y < image.height; ++y) {
        Sample* pixel = image.row(y);
        for (int x = 0; x < image.width; ++x, pixel += Channels) {
            twistOne(pixel[0], pixel[1], pixel[2], matrix);
        }
    }
    return status;
}

Status colourTwist(const Planes<std::uint8_t, 3>& planes, const TwistMatrix& matrix) {
    const Status status = validate(planes[0], planes[1], planes[2]);
    if (status != Status::Ok) {
        return status;
    }
    for (int y = 0; y < planes[0].height; ++y) {
        const auto rows = rowsOf(planes, y);
        for (int x = 0; x < planes[0].width; ++x) {
            twistOne(rows[0][x], rows[1][x], rows[2][x], matrix);
        }
    }
    return status;
}

template Status colourTwist<std::uint8_t, 3>(ImageView<std::uint8_t>, const TwistMatrix&);
template Status colourTwist<std::uint8_t, 4>(ImageView<std::uint8_t>, const TwistMatrix&);
template Status colourTwist<std::uint16_t, 3>(ImageView<std::uint16_t>, const TwistMatrix&);

}  // namespace ox::prim
