// One run of oxsphere: the simulated cameras, the driver module, and the actions in the order given. The camera
// is opened only when an action needs it, and closed, with the enumeration, when the run ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Property.h"

namespace ox::sim {
class Camera;
}

namespace oxsphere {

class DriverModule;
class FrameWriter;
class TraceFile;

struct CameraChoice {
    std::uint16_t type = 0x40BD;
    std::string serial;  // empty: follows from type and position
};

struct Options {
    std::vector<CameraChoice> cameras;  // none: one of the default type
    std::string device;                 // serial; empty: the first
    std::optional<std::filesystem::path> scene;
    std::optional<std::filesystem::path> trace;
    std::optional<std::filesystem::path> out;
    bool raw = false;
};

enum class ActionKind { List, Models, Tree, Get, Set, Call, Capture };

struct Action {
    ActionKind kind;
    std::string argument;
};

// Reads "0x40BD", "16573" or a model name. Throws a HostError.
std::uint16_t parseCameraType(const std::string& text);
// "TYPE[:SERIAL]".
CameraChoice parseCameraChoice(const std::string& text);
// The serial of a camera that was given none: its type and its place among the cameras.
std::string defaultSerial(std::uint16_t type, std::size_t position);

class HostRun {
public:
    // Plugs the cameras in. `interrupted` is set from outside, by Ctrl-C.
    HostRun(Options options, std::ostream& out, std::ostream& err, const std::atomic<bool>& interrupted);
    ~HostRun();
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    // Throws a HostError at the first action that fails.
    void run(const std::vector<Action>& actions);

private:
    void list();
    void models();
    void tree(const std::string& path);
    void get(const std::string& path);
    void set(const std::string& assignment);
    void call(const std::string& expression);
    void capture(int count);

    void enumerate();
    Component deviceList();
    Component openDriver();
    // The device's own list, then the setting "Base", then the driver's data. Opens the camera only when the
    // device's list does not have the path.
    Component resolve(const std::string& path);
    std::optional<Component> findIn(const std::string& path, bool mayOpen);
    void printTree(const Component& component, int depth);
    void checkInterrupted() const;

    Options m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    const std::atomic<bool>& m_interrupted;

    std::unique_ptr<TraceFile> m_trace;
    std::vector<std::unique_ptr<ox::sim::Camera>> m_cameras;
    std::unique_ptr<DriverModule> m_module;
    std::unique_ptr<OwnList> m_hostList;
    std::unique_ptr<OwnList> m_devicesList;
    std::optional<Component> m_devices;
    bool m_enumerated = false;
    std::optional<Component> m_deviceList;
    ox::CompHandle m_driver = ox::kInvalidHandle;
};

}  // namespace oxsphere
