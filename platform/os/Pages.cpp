#include "platform/os/Pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ox::os {
namespace {

// The size of the system's large pages on x86-64. A block of at least this size starts on such a boundary and asks
// for large pages where the system gives them on request: an image then takes one translation entry per 2 MB
// instead of 512, which the loops that stream whole images through memory feel.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

void* mapPages(std::size_t size) {
    // What no address space holds, with room left for the slack below.
    if (size == 0 || size > SIZE_MAX - 2 * kLargePage) {
        return nullptr;
    }
    static const auto kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const bool large = size >= kLargePage && kPage <= kLargePage;
    // A large block is mapped with room to move its start to a boundary; the slack on either side is unmapped.
    const std::size_t mapped = large ? roundUp(size, kPage) + kLargePage : size;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return nullptr;
    }
    if (!large) {
        return memory;
    }
    auto* const first = static_cast<std::uint8_t*>(memory);
    const auto address = reinterpret_cast<std::uintptr_t>(first);
    std::uint8_t* const start = first + (roundUp(address, kLargePage) - address);
    std::uint8_t* const end = start + roundUp(size, kPage);
    if (start != first) {
        ::munmap(first, static_cast<std::size_t>(start - first));
    }
    if (end != first + mapped) {
        ::munmap(end, static_cast<std::size_t>(first + mapped - end));
    }
    // Only advice: where the system gives no large pages the block keeps small ones.
    ::madvise(start, size, MADV_HUGEPAGE);
    return start;
}

void unmapPages(void* memory, std::size_t size) {
    if (memory != nullptr && size != 0) {
        ::munmap(memory, size);
    }
}

}  // namespace ox::os
