// A vector for the duration of one call, which stays off the heap while it is short.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace ox::props {

template <class T>
class SmallVector {
public:
    SmallVector() { m_items.reserve(kInlineCount); }

    std::pmr::vector<T>& operator*() { return m_items; }
    std::pmr::vector<T>* operator->() { return &m_items; }

private:
    static constexpr std::size_t kInlineCount = 8;

    alignas(T) std::byte m_storage[kInlineCount * sizeof(T)];
    std::pmr::monotonic_buffer_resource m_memory{m_storage, sizeof m_storage};
    std::pmr::vector<T> m_items{&m_memory};
};

}  // namespace ox::props
