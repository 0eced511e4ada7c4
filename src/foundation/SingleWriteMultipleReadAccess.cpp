#include "foundation/SingleWriteMultipleReadAccess.h"

namespace ox {

CSingleWriteMultipleReadAccess::CSingleWriteMultipleReadAccess() = default;

CSingleWriteMultipleReadAccess::~CSingleWriteMultipleReadAccess() = default;

void CSingleWriteMultipleReadAccess::waitToRead() {
    bool mustWait = false;
    {
        const CCriticalSectionLock lock(m_guard);
        mustWait = m_waitingWriters != 0 || m_active < 0;
        if (mustWait) {
            ++m_waitingReaders;
        } else {
            ++m_active;
        }
    }
    if (mustWait) {
        m_readers.wait(kInfiniteTimeout);
    }
}

void CSingleWriteMultipleReadAccess::waitToWrite() {
    bool mustWait = false;
    {
        const CCriticalSectionLock lock(m_guard);
        mustWait = m_active != 0;
        if (mustWait) {
            ++m_waitingWriters;
        } else {
            m_active = -1;
        }
    }
    if (mustWait) {
        m_writers.wait(kInfiniteTimeout);
    }
}

int32_t CSingleWriteMultipleReadAccess::done() {
    CSemaphore* wake = nullptr;
    uint32_t wakeCount = 0;
    int32_t released = relNothing;
    {
        const CCriticalSectionLock lock(m_guard);
        if (m_active == 0) {
            return relNothing;
        }
        if (m_active > 0) {
            --m_active;
            released = relReader;
        } else {
            ++m_active;
            released = relWriter;
        }
        if (m_active == 0) {
            if (m_waitingWriters > 0) {
                m_active = -1;
                --m_waitingWriters;
                wake = &m_writers;
                wakeCount = 1;
            } else if (m_waitingReaders > 0) {
                m_active = m_waitingReaders;
                m_waitingReaders = 0;
                wake = &m_readers;
                wakeCount = static_cast<uint32_t>(m_active);
            }
        }
    }
    if (wake != nullptr) {
        wake->release(wakeCount, nullptr);
    }
    return released;
}

}  // namespace ox
