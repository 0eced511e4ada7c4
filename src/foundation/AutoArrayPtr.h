// An owning holder of a heap array and its element count. The elements are not initialised. Passing
// a holder on hands the array over and leaves the source empty. Used by one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace ox {

template <class T>
class AutoArrayPtr {
public:
    explicit AutoArrayPtr(std::size_t count = 0) : m_count(count), m_data(allocate(count)) {}

    // Takes over the source's array.
    AutoArrayPtr(AutoArrayPtr& source) noexcept : AutoArrayPtr(std::move(source)) {}
    AutoArrayPtr(AutoArrayPtr&& source) noexcept
        : m_count(std::exchange(source.m_count, 0)), m_data(std::move(source.m_data)) {}
    AutoArrayPtr& operator=(AutoArrayPtr&& source) noexcept {
        m_count = std::exchange(source.m_count, 0);
        m_data = std::move(source.m_data);
        return *this;
    }

    T* get() const { return m_data.get(); }
    T* data() const { return m_data.get(); }
    std::size_t count() const { return m_count; }

    // A new array when the count differs; the contents are lost.
    void realloc(std::size_t count) {
        if (count != m_count) {
            m_data.reset();
            m_data = allocate(count);
            m_count = count;
        }
    }

    // A larger array that starts with the old contents. A count that is not larger changes nothing.
    void grow(std::size_t count) {
        if (count > m_count) {
            auto larger = allocate(count);
            std::copy_n(m_data.get(), m_count, larger.get());
            m_data = std::move(larger);
            m_count = count;
        }
    }

    // The caller owns the array, which must go with delete[].
    T* release() {
        m_count = 0;
        return m_data.release();
    }

private:
    static std::unique_ptr<T[]> allocate(std::size_t count) {
        return count == 0 ? nullptr : std::make_unique_for_overwrite<T[]>(count);
    }

    std::size_t m_count;
    std::unique_ptr<T[]> m_data;
};

}  // namespace ox
