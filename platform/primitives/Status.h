// The result of an imaging primitive, and the argument checks that all of them share.
#pragma once

#include "platform/primitives/ImageView.h"

namespace ox::prim {

// The numbers appear in the driver's error messages.
enum class [[nodiscard]] Status : int{
    Ok = 0,
    BadSize = -6,
    NullPointer = -8,
    BadStep = -14,
};

constexpr int code(Status status) {
    return static_cast<int>(status);
}

// Checks views whose sizes are unrelated: all pointers first, then all sizes, then all pitches.
template <class... Samples>
Status validateEach(const ImageView<Samples>&... views) {
    if ((... || (views.data == nullptr))) {
        return Status::NullPointer;
    }
    if ((... || (views.width < 1 || views.height < 1))) {
        return Status::BadSize;
    }
    return (... || (views.pitch < 1)) ? Status::BadStep : Status::Ok;
}

// Checks the views of a pixel-for-pixel operation. The first one gives the region, which the others must cover.
template <class First, class... Others>
Status validate(const ImageView<First>& region, const ImageView<Others>&... others) {
    const Status status = validateEach(region, others...);
    if (status != Status::NullPointer && (... || (others.width < region.width || others.height < region.height))) {
        return Status::BadSize;
    }
    return status;
}

}  // namespace ox::prim
