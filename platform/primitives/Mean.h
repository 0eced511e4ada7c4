// The mean value of a single-channel image. The sum is exact; only the last division rounds.
#pragma once

#include "platform/primitives/Status.h"

namespace ox::prim {

Status mean(ImageView<const std::uint8_t> image, double& result);
Status mean(ImageView<const std::uint16_t> image, double& result);

}  // namespace ox::prim
