// Copies every n-th sample of each row into a dense row. The source view gives the number of samples to copy.
#pragma once

#include "platform/primitives/Channels.h"

namespace ox {

inline prim::Status CopyStrided_8u_C1R(prim::ImageView<const std::uint8_t> src, prim::ImageView<std::uint8_t> dst,
                                       int stride) {
    return prim::copyChannel(src, stride, dst, 1);
}

inline prim::Status CopyStrided_16u_C1R(prim::ImageView<const std::uint16_t> src, prim::ImageView<std::uint16_t> dst,
                                        int stride) {
    return prim::copyChannel(src, stride, dst, 1);
}

inline prim::Status Copy_8u_C2C1R(prim::ImageView<const std::uint8_t> src, prim::ImageView<std::uint8_t> dst) {
    return CopyStrided_8u_C1R(src, dst, 2);
}

inline prim::Status Copy_16u_C2C1R(prim::ImageView<const std::uint16_t> src, prim::ImageView<std::uint16_t> dst) {
    return CopyStrided_16u_C1R(src, dst, 2);
}

}  // namespace ox
