// What the routines that write pixels of four channels, blue, green, red and a fourth, do with the fourth: leave what
// the destination held there, or write 0 into it, so that the pixel holds nothing but its own image.
#pragma once

namespace ox {

enum class FourthChannel { Kept, Zero };

}  // namespace ox
