// A simulated camera opened through the real driver class: enumerated, with a driver instance whose camera
// function serves it, with its peripherals and, unless a test asks for them, without image-processing stages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/Kestrel.h"
#include "camera/KestrelFunc.h"
#include "camera/peripherals/KestrelPeripherals.h"
#include "device/DeviceEnumerator.h"
#include "device/DeviceKestrel.h"
#include "driverbase/DriverEntries.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"
#include "simulator/Simulator.h"
#include "tests/support/PropertyTesting.h"

namespace ox::test {

inline EnumeratorServices enumeratorServices() {
    return {};
}

// One camera with its driver instance.
class OpenedCamera {
public:
    // `openNow` false leaves the opening to the test.
    explicit OpenedCamera(const sim::CameraConfig& config = {.type = 0x40BC}, StageFactory stages = noStages(),
                          bool openNow = true)
        : camera(config), m_stages(std::move(stages)) {
        sim::settle();
        // The counter gives every instance in the process a list name of its own, so that cameras
        // opened one after another or side by side do not meet in one list.
        m_parent = CCompAccess().listRegister("CameraTestDevices" + std::to_string(++s_count));
        enumerator = std::make_unique<KestrelEnumerator>(m_parent, &m_log, enumeratorServices());
        // Enumerates up to four times and settles after each try that finds nothing. Running out
        // of tries is not reported here; the null check on the device below catches it.
        for (int attempt = 0; attempt < 4 && enumerator->EnumUSBDevices() < 1; ++attempt) {
            sim::settle();
        }
        device = static_cast<DeviceKestrel*>(enumerator->device(camera.serial()));
        if (device == nullptr) {
            throw std::runtime_error("the camera was not enumerated");
        }
        if (openNow) {
            open();
        }
    }
    // The order matters: the driver works on a device that came from the enumerator, and the
    // enumerator was given the parent list and the log. `m_log` and `m_parent` are declared after
    // both pointers, so without these resets they would be destroyed first.
    ~OpenedCamera() {
        driver.reset();
        enumerator.reset();
        phDeleteComponent(m_parent.hObj());
    }

    // When the constructor throws, the assignment does not happen and `driver` stays null after a
    // first attempt, so a test can call this again.
    void open() {
        driver = std::make_unique<CKestrel>(device, KestrelFuncParts{KestrelPeripherals::factory()}, m_stages);
    }

    // This and the accessors below dereference `driver`, so they need a successful open().
    CKestrelFunc& func() const { return *driver->GetKestrelFunc(); }
    CCompAccess base() const { return driver->GetLists().baseSetting; }
    CCompAccess system() const { return driver->GetLists().system; }
    CCompAccess statistic(StatisticsEntry entry) const { return driver->GetLists().statistics.child(entry); }
    std::string state() const { return text(driver->GetInfoListHandle(), "State"); }

    // Captures one image and answers the number of the request that holds it, or a negative result.
    int capture(std::uint32_t timeout_ms = 5000) {
        const int queued = driver->ImageRequestSingle(0);
        if (queued < 0) {
            return queued;
        }
        // A number of zero or more says only that a request has ended; result() tells how. The
        // caller unlocks it when done.
        return driver->ImageRequestWaitFor(timeout_ms, 0);
    }
    CCompAccess request(int number) const { return driver->GetLists().requests.child(number); }
    int result(int number) const { return find(request(number), "Result").propReadI(); }
    std::vector<std::uint8_t> pixels(int number) const {
        const CCompAccess list = request(number);
        const auto* data = static_cast<const std::uint8_t*>(find(list, "Image/Data").propReadP());
        const auto size = static_cast<std::size_t>(find(list, "Image/Size").propReadI());
        // Copies the bytes, so the vector stays usable after the request is unlocked.
        return {data, data + size};
    }
    void unlock(int number) { driver->ImageRequestUnlock(number); }

    sim::Camera camera;
    std::unique_ptr<KestrelEnumerator> enumerator;
    DeviceKestrel* device = nullptr;
    std::unique_ptr<CKestrel> driver;

    static StageFactory noStages() {
        // Answers a null stage for every id.
        return [](StageId, CDriver*) { return std::unique_ptr<CFuncObj>(); };
    }

private:
    static inline int s_count = 0;
    StageFactory m_stages;
    LogMsgWriter m_log{nullptr, nullptr};
    CCompAccess m_parent;
};

}  // namespace ox::test
