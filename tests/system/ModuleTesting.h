// The real module, loaded with dlopen as the host loads it, and reached only through its exports and the property
// library; the cameras are the simulator's. One module for the whole test program: every test ends the
// enumeration it began.
#pragma once

#include <dirent.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/DriverModule.h"
#include "host/Property.h"
#include "platform/properties/PropHandling.h"
#include "simulator/Simulator.h"

namespace oxsphere::test {

inline DriverModule& module() {
    static DriverModule loaded(OX_MODULE_FILE);
    return loaded;
}

// Whether the thread `id` of this process is on its way out, or gone. The system still lists a thread for a moment
// after its join has returned, but by then the thread carries the flag of a task that exits.
inline bool threadEnding(const char* id) {
    constexpr unsigned long kExiting = 0x4;  // PF_EXITING
    std::ifstream stat(std::string("/proc/self/task/") + id + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    // The name in parentheses may hold anything; the state, five numbers and the flags follow it.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string state;
    long long number = 0;  // a terminal's group may be -1
    unsigned long flags = 0;
    fields >> state >> number >> number >> number >> number >> number >> flags;
    return fields && (flags & kExiting) != 0;
}

// The threads of this process that are not ending.
inline int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            count += entry->d_name[0] != '.' && !threadEnding(entry->d_name) ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

inline ox::DriverParamRecord componentRecord(ox::CompHandle handle) {
    return {ox::DriverParamType::Component, 0, handle};
}

// The component at `path` inside `list`; fails the test when there is none.
inline Component at(const Component& list, const std::string& path) {
    const std::optional<Component> found = list.find(path);
    if (!found) {
        ADD_FAILURE() << "no " << path << " in " << list.name();
        return Component(ox::kInvalidHandle);
    }
    return *found;
}

inline int call(const Component& method, std::vector<ox::TaggedValue> parameters = {}) {
    return method.call(parameters);
}

// How many requests of the driver instance are in that state ("Capturing", say).
inline int requestsIn(const Component& driverData, const std::string& state) {
    int seen = 0;
    for (const Component& request : at(driverData, "ImagingSubsystem/Requests").children()) {
        const std::optional<Component> current = request.child("State");
        seen += current && current->valueText() == state ? 1 : 0;
    }
    return seen;
}

class ModuleTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (driver != ox::kInvalidHandle) {
            EXPECT_EQ(module().close(driver), 0);
        }
        EXPECT_EQ(module().enumClose(), 0);
        // The module keeps a library-wide parent for good, and the next test's list may come to stand at the
        // same place as this one's: take it back before the list goes.
        const ox::DriverParamRecord none = componentRecord(ox::kInvalidHandle);
        EXPECT_EQ(module().setParam(0, ox::DriverParam::LibWideParent, &none, sizeof none), 0);
    }

    // Plugs a camera in and waits until the module could see it.
    ox::sim::Camera& plug(const ox::sim::CameraConfig& config) {
        cameras.push_back(std::make_unique<ox::sim::Camera>(config));
        ox::sim::settle();
        return *cameras.back();
    }
    void setLibWideParent() {
        const ox::DriverParamRecord record = componentRecord(libWide.get().handle());
        ASSERT_EQ(module().setParam(0, ox::DriverParam::LibWideParent, &record, sizeof record), 0);
    }
    int enumerate() { return module().enumerate(devices.get().handle()); }
    Component device(const std::string& serial) const { return at(devices.get(), serial); }
    // Opens the camera; fails the test when it cannot.
    Component open(const std::string& serial) {
        std::uint32_t handle = ox::kInvalidHandle;
        EXPECT_EQ(module().init(device(serial).handle(), &handle), 0);
        driver = handle;
        return Component(driver);
    }
    // Captures one frame and answers the request it is in, with its result; unlocks it again.
    int captureOne(const Component& driverData) {
        return captureOne(driverData, [](const Component&) {});
    }
    // The same, showing the request to `look` before it goes back.
    int captureOne(const Component& driverData, const std::function<void(const Component& request)>& look) {
        const int queued = call(at(driverData, "Methods/ImageRequestSingle@ii"), {ox::TaggedValue::ofInt(0)});
        if (queued < 0) {
            return queued;
        }
        const int number = call(at(driverData, "Methods/ImageRequestWaitFor@iii"),
                                {ox::TaggedValue::ofInt(5000), ox::TaggedValue::ofInt(0)});
        if (number < 0) {
            return number;
        }
        const Component request = at(driverData, "ImagingSubsystem/Requests/Entry " + std::to_string(number));
        const int result = static_cast<int>(at(request, "Result").readInt());
        look(request);
        call(at(driverData, "Methods/ImageRequestUnlock@ii"), {ox::TaggedValue::ofInt(number)});
        return result;
    }

    OwnList libWide{"SystemTestLibWide"};
    OwnList devices{"SystemTestDevices"};
    std::vector<std::unique_ptr<ox::sim::Camera>> cameras;
    std::uint32_t driver = ox::kInvalidHandle;
};

}  // namespace oxsphere::test
