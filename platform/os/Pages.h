// Memory straight from the system in whole pages, for large blocks such as images: it comes zeroed, costs nothing
// until it is touched, and goes back to the system as soon as it is released, whatever the C library would keep of
// its heaps. A block of 2 MB or more starts on a 2 MB boundary and is held in large pages where the system gives
// them on request, which makes the first touch of each 2 MB take all of it. Any thread.
#pragma once

#include <cstddef>

namespace ox::os {

// Null for size 0 or when the system has no memory left.
void* mapPages(std::size_t size);
// Takes the size that the memory was mapped with.
void unmapPages(void* memory, std::size_t size);

}  // namespace ox::os
