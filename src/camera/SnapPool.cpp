#include "camera/SnapPool.h"

#include <algorithm>

#include "usb/OxUsbSnapRequest.h"

namespace ox {

namespace {

// What a new request is made with, before its first plan.
constexpr int kDescriptors = 32;
constexpr int kMaxPixels = 0x200000;
constexpr int kBlockSize = 0x20000;

}  // namespace

SnapPool::SnapPool(COxUsb& usb) : m_usb(usb) {}

SnapPool::~SnapPool() = default;

void SnapPool::resize(int count) {
    const CCriticalSectionLock guard(m_lock);
    m_retired.clear();
    m_target = static_cast<std::size_t>(std::clamp(count, 0, kMaxRequests));
    while (m_entries.size() < m_target) {
        m_entries.push_back({std::make_unique<COxUsbSnapRequest>(m_usb, kDescriptors, kMaxPixels, kBlockSize)});
        m_free.push_back(m_entries.back().request.get());
    }
    // Free requests beyond the size go now, those in use when they come back.
    for (std::size_t i = m_entries.size(); i > m_target; --i) {
        Entry& entry = m_entries[i - 1];
        if (!entry.inUse) {
            std::erase(m_free, entry.request.get());
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
    }
}

void SnapPool::setPlan(int maxPixels, std::optional<int> blockSize) {
    const CCriticalSectionLock guard(m_lock);
    m_maxPixels = maxPixels;
    m_blockSize = blockSize;
    ++m_plan;
}

COxUsbSnapRequest* SnapPool::takeFree() {
    const CCriticalSectionLock guard(m_lock);
    if (m_free.empty()) {
        return nullptr;
    }
    COxUsbSnapRequest* request = m_free.front();
    Entry& entry = *find(request);
    if (entry.plannedFor != m_plan) {
        if (m_blockSize) {
            request->set_block_size(*m_blockSize);
        }
        request->set_max_number_of_pixels(m_maxPixels);
        entry.plannedFor = m_plan;
    }
    m_free.pop_front();
    entry.inUse = true;
    request->IncUseCount();
    request->setStarted(true);
    return request;
}

void SnapPool::giveBack(COxUsbSnapRequest* request) {
    const CCriticalSectionLock guard(m_lock);
    Entry* entry = find(request);
    if (entry == nullptr || !entry->inUse) {
        return;
    }
    request->DecUseCount();
    request->setStarted(false);
    entry->inUse = false;
    const auto index = static_cast<std::size_t>(entry - m_entries.data());
    if (index >= m_target) {
        m_retired.push_back(std::move(entry->request));
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        m_free.push_back(request);
    }
}

std::size_t SnapPool::size() const {
    const CCriticalSectionLock guard(m_lock);
    return m_entries.size();
}

std::size_t SnapPool::freeCount() const {
    const CCriticalSectionLock guard(m_lock);
    return m_free.size();
}

bool SnapPool::allFree() const {
    const CCriticalSectionLock guard(m_lock);
    return m_free.size() == m_entries.size();
}

void SnapPool::abortAll() {
    std::vector<COxUsbSnapRequest*> all;
    {
        const CCriticalSectionLock guard(m_lock);
        for (const Entry& entry : m_entries) {
            all.push_back(entry.request.get());
        }
    }
    for (COxUsbSnapRequest* request : all) {
        request->abort_snap();
    }
}

SnapPool::Entry* SnapPool::find(const COxUsbSnapRequest* request) {
    for (Entry& entry : m_entries) {
        if (entry.request.get() == request) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace ox
