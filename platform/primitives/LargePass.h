// Passes of a kernel over images larger than the caches, counted across the process. While several run at once, on
// the threads of several cameras, memory is what each of them waits on, and a pass does better to write its results
// past the caches: that spares reading each line of the destination before writing it, a third of what a colour
// conversion moves. Alone, one core's ordinary stores keep up with memory better than its streaming ones, so a pass
// that runs alone does not stream. Any thread.
#pragma once

namespace ox::prim {

class LargePass {
public:
    LargePass();
    ~LargePass();
    LargePass(const LargePass&) = delete;
    LargePass& operator=(const LargePass&) = delete;

    // Whether another large pass is running now; it may change from one row to the next.
    bool crowded() const;
};

}  // namespace ox::prim
