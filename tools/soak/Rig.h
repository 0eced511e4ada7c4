// One camera and the thread that uses it. The thread opens the camera's driver and takes one random step after
// another: captures with plain or random settings, lent buffers, saves and loads, resets with requests in flight,
// reopenings and, now and then, a stream while another thread loads stored settings; it judges each request as it
// ends. Only that thread calls `run`. The disturber strikes the camera and marks its faults from its own thread, and
// the watchdog asks from its own where the rig's thread is stuck.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/DriverModule.h"
#include "host/Property.h"
#include "platform/properties/PropTypes.h"
#include "simulator/Simulator.h"
#include "tools/soak/History.h"
#include "tools/soak/Judgement.h"
#include "tools/soak/Settings.h"
#include "tools/soak/Totals.h"

namespace oxsoak {

class Rig {
public:
    Rig(oxsphere::DriverModule& module, Component devices, std::uint16_t type, std::string serial, bool disturbed,
        std::uint64_t seed, Totals& totals);

    ox::sim::Camera& camera() { return *m_camera; }
    const std::string& serial() const { return m_serial; }
    bool disturbed() const { return m_disturbed; }

    // What happened to the camera lately, shown with the first wrong image.
    void note(const std::string& event) { m_history.note(event); }

    // The disturber's side. A fault explains what it does to the requests it touches; a replug asks for proof of
    // recovery.
    void beginFault(const char* name, Outcomes explained) { m_judge.beginFault(name, explained); }
    void endFault(bool replugged);
    void askForRecovery() { m_mustRecover = true; }

    // For the watchdog: the call of the module's that the rig's thread has waited in for too long.
    std::optional<std::string> stuckIn() const;

    void run(const std::atomic<bool>& stop);

private:
    static constexpr int kWaitSlice_ms = 100;
    static constexpr int kSceneSize = 61;  // odd, so that the tiling shows in both directions

    // The driver and the calls of its methods (Rig.cpp).
    Component at(const std::string& path) const { return oxsoak::at(m_driver, path); }
    int call(const std::string& path, std::vector<ox::TaggedValue> parameters);
    // Lets the watchdog see the call under way.
    template <class Call>
    int timed(const char* what, Call call) {
        m_callSince = m_judge.quietTime().count();
        m_inCall = what;
        const int result = call();
        m_inCall = nullptr;
        return result;
    }
    Component request(int number) const;
    bool open();
    void close();

    // The steps (Rig.cpp).
    void step();
    void takeAllowance();
    void makePlain();
    void lendBuffer();
    bool isLent(const void* address) const;
    void reset();
    void recover();
    void dumpChangedSettings();

    // Asking for requests, waiting for them and judging how they ended (Requests.cpp).
    void capture(int frames, std::size_t inFlight = std::numeric_limits<std::size_t>::max(),
                 const std::atomic<bool>* enough = nullptr);
    bool ask();
    bool waitOne();
    bool checkImage(const Component& request);
    void drain();
    void abortAll();
    void forgetFreed();
    void clearIsOver();
    void reportHang(std::size_t requests, const std::string& how);

    // Stored settings, saved and loaded, also while the camera streams (Loads.cpp). Streaming while a second thread
    // loads stored settings: how often, and how.
    static constexpr double kStreamShare = 0.02;  // of the steps
    static constexpr std::size_t kStreamInFlight = 4;
    static constexpr int kStreamLoads = 10;
    static int storeSettings(const Component& method, const std::string& name);
    void saveAndLoad();
    void streamWhileLoading();

    oxsphere::DriverModule& m_module;
    Component m_devices;
    std::string m_serial;
    bool m_disturbed;
    std::mt19937_64 m_random;
    // Chooses what later disturbances do, apart from the rest, so that a seed still takes the steps it took.
    std::mt19937_64 m_laterRandom;
    Totals& m_totals;
    std::unique_ptr<ox::sim::Camera> m_camera;
    ox::sim::Scene m_scene;
    Component m_driver{ox::kInvalidHandle};
    std::uint32_t m_handle = ox::kInvalidHandle;
    BaseSetting m_setting;
    std::map<std::string, Component> m_methods;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> m_buffers;
    Outstanding m_outstanding;
    Window m_window;
    std::optional<Window> m_otherWindow;  // while two stored settings take turns
    bool m_plain = false;
    Allowance m_allowance;  // of the settings in use
    // A reset of the soak's own may still be clearing: it may yet free requests and wake a wait.
    bool m_clearMayBeOpen = false;
    Judge m_judge;
    bool m_dumped = false;
    History m_history;
    std::map<std::string, std::string> m_openedWith;
    std::atomic<bool> m_mustRecover{false};
    // What the watchdog sees: the module's call under way, since when on the quiet clock, and the longest
    // re-programming delay chosen so far.
    std::atomic<const char*> m_inCall{nullptr};
    std::atomic<Clock::rep> m_callSince{0};
    std::atomic<Clock::rep> m_longestReprogramming{0};
};

}  // namespace oxsoak
