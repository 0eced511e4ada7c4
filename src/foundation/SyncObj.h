// The base of the objects that a thread can wait for, and the wait for several of them at once. The
// objects lock nothing of their own: any thread may wait on, set or release them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ox {

namespace os {
class Waitable;
}

// Time-outs are unsigned millisecond counts.
constexpr uint32_t kInfiniteTimeout = 0xFFFFFFFF;

// The result of every wait.
enum WaitResult : uint32_t {
    wrAbandoned = 0,  // a mutex whose owner ended without releasing it; the caller owns it now
    wrSignalled = 1,
    wrTimeout = 2,    // or the wait failed
    wrNoObjects = 4,  // only of waitForMultipleObjects
};

class CSyncObj {
public:
    CSyncObj(const CSyncObj&) = delete;
    CSyncObj& operator=(const CSyncObj&) = delete;
    virtual ~CSyncObj();

    bool isValid() const { return handle() != nullptr; }
    os::Waitable* handle() const;

protected:
    class CSyncObjImpl;

    // Without a handle yet; the object that a derived class creates belongs to this one.
    CSyncObj();
    // Around a foreign object, which stays where it is.
    explicit CSyncObj(os::Waitable& foreign);

    void adopt(std::unique_ptr<os::Waitable> object);
    // Waits for the handle at most `timeout` ms; a failed wait goes to the debug output.
    uint32_t access(uint32_t timeout) const;

private:
    std::unique_ptr<CSyncObjImpl> m_impl;
};

// Waits for the first of the objects in list order (or for all of them) at most `timeout` ms. With
// wrSignalled or wrAbandoned, `index` receives the position of the object; otherwise it stays. At most
// 64 objects.
uint32_t waitForMultipleObjects(std::span<CSyncObj* const> objects, uint32_t* index, uint32_t timeout, bool waitForAll);

}  // namespace ox
