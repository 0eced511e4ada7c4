#include "platform/os/Pages.h"

#include <sys/mman.h>

namespace ox::os {

void* mapPages(std::size_t size) {
    if (size == 0) {
        return nullptr;
    }
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void unmapPages(void* memory, std::size_t size) {
    if (memory != nullptr && size != 0) {
        ::munmap(memory, size);
    }
}

}  // namespace ox::os
