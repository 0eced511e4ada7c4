// The pixels of an image layout, as the imaging primitives take them.
#pragma once

#include "driverbase/image/ImageLayout.h"
#include "platform/primitives/ImageView.h"

namespace ox {

// A packed image, or one plane of a planar one. Without a buffer the view is null, which every primitive refuses.
template <class Sample>
prim::ImageView<Sample> viewOf(const CImageLayout2D& image, int plane = 0) {
    std::uint8_t* data = image.GetDataPtr();
    const bool isHalfWidth = plane > 0 && image.GetPixelFormat() == ibpfYUV422Planar;
    // The fourth plane of ibpfRGBx888Planar is no channel and has no pitch of its own.
    const int pitch = image.GetLinePitch(plane < CImageLayout2D::kMaxChannels ? plane : 0);
    return {reinterpret_cast<Sample*>(data != nullptr ? data + image.GetChannelOffset(plane) : nullptr), pitch,
            isHalfWidth ? image.GetWidth() / 2 : image.GetWidth(), image.GetHeight()};
}

}  // namespace ox
