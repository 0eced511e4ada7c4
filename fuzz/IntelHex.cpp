// The controller firmware as Intel HEX text: every segment handed on is no longer than a segment may be, and is
// marked external exactly where the memory map says so.
#include "fuzz/FuzzSupport.h"
#include "fx2/Fx2Firmware.h"

using namespace ox;

namespace {

int poke(void* context, uint16_t address, bool external, std::span<const uint8_t> data) {
    fuzz::require(!data.empty() && data.size() <= kMaxSegment, "a segment of a wrong size");
    // Both loaders refuse external segments, so one that runs past the address space must be one.
    fuzz::require(std::size_t{address} + data.size() <= 0x10000 || external, "an internal segment beyond 64 KiB");
    fuzz::require(external == fx2_is_external(address, data.size()), "a segment marked wrongly");
    ++*static_cast<int*>(context);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextSource text(fuzz::textOf(data, size));
    int segments = 0;
    parse_ihex(text, &segments, fx2_is_external, poke);
    return 0;
}
