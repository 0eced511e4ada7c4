// One camera and the thread that uses it. The thread opens the camera's driver and takes one random step after
// another: captures with plain or random settings, lent buffers, saves and loads, resets with requests in flight,
// reopenings and, now and then, a stream while another thread loads stored settings, and, on a camera given
// neighbours, loads that switch it off and on while its requests wait for a trigger and a neighbour streams beside
// it; it judges each request as it ends. Only that thread calls `run` and `switchOffBeside` (before `run`). The
// disturber strikes the camera and marks its faults from its own thread, and the watchdog asks from its own where
// the rig's threads are stuck.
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
#include "tools/soak/Invitation.h"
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

    // For the watchdog: the calls of the module's that the rig's thread and the thread that loads for it have waited
    // in for longer than `limit` and the longest re-programming delay chosen so far, and a fault of the camera's that
    // has been on for longer than `limit`.
    std::optional<std::string> stuckIn(Clock::duration limit) const;

    // The cameras that may stream beside this one's switch-offs; without any, it is never switched off.
    void switchOffBeside(std::vector<Rig*> neighbours) { m_neighbours = std::move(neighbours); }

    void run(const std::atomic<bool>& stop);

private:
    static constexpr int kWaitSlice_ms = 100;
    static constexpr int kSceneSize = 61;  // odd, so that the tiling shows in both directions

    // The driver and the calls of its methods (Rig.cpp).
    Component at(const std::string& path) const { return oxsoak::at(m_driver, path); }
    int call(const std::string& path, std::vector<ox::TaggedValue> parameters);
    // What the watchdog sees of one thread: the module's call under way, and since when on the quiet clock.
    struct CallWatch {
        std::atomic<const char*> call{nullptr};
        std::atomic<Clock::rep> since{0};
    };
    // Lets the watchdog see the call under way, on the rig's thread or, with a watch of its own, on another.
    template <class Call>
    int timed(CallWatch& watch, const char* what, Call call) {
        watch.since = m_judge.quietTime().count();
        watch.call = what;
        const int result = call();
        watch.call = nullptr;
        return result;
    }
    template <class Call>
    int timed(const char* what, Call call) {
        return timed(m_calls, what, call);
    }
    std::optional<std::string> stuckIn(const CallWatch& watch, Clock::duration limit) const;
    Component request(int number) const;
    bool open();
    void close();

    // The steps (Rig.cpp).
    void step();
    void takeAllowance();
    void makePlain() { makePlain(m_random); }
    void makePlain(std::mt19937_64& random);
    void lendBuffer();
    bool isLent(const void* address) const;
    void reset();
    void recover();
    // The camera serves a right frame again, after `what`, unless a fault strikes first.
    void proveCapturing(const std::string& what);
    void dumpChangedSettings();

    // Asking for requests, waiting for them and judging how they ended (Requests.cpp).
    void capture(int frames, std::size_t inFlight = std::numeric_limits<std::size_t>::max(),
                 const std::atomic<bool>* enough = nullptr);
    bool ask();
    bool waitOne();
    bool checkImage(const Component& request);
    void judgeSwitchedOff(const Mark& since, const Component& ended);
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
    // Beside another camera's disturbance it streams and loads until the other is done with `beside`.
    void streamWhileLoading(Invitation* beside = nullptr);
    void streamBeside();

    // Loads that switch the camera off and on while its requests wait for a trigger without a time-out, with a
    // neighbour streaming and loading beside it (SwitchOffs.cpp): how often, and how.
    static constexpr double kSwitchShare = 0.005;  // of the steps
    static constexpr std::size_t kSwitchInFlight = 3;
    static constexpr int kSwitchRounds = 2;  // of two loads, off and on
    // A neighbour joins within this, or the camera is switched off without it.
    static constexpr auto kLongestJoin = kLongestRecovery + kSlack;
    void inviteNeighbour();
    // The camera has the requests within this; once the loads that switch it off and on have returned, it has given
    // them back within this too. The loads themselves are watched as calls (see kLongestCall).
    static constexpr auto kSwitchPatience = kHandling + kSlack;
    void switchOffWhileLoading();
    // Answers whether the camera may go on to the next round.
    bool switchOffRound(const Component& load, const std::string (&names)[2]);
    // Writes a value of the driver's or of its base setting where the watchdog sees it; answers the property
    // library's code.
    int write(const char* path, const std::string& value);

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
    std::uint64_t m_rightFrames = 0;  // images of the window, checked
    std::vector<Rig*> m_neighbours;
    Rig* m_invited = nullptr;  // the neighbour to stream beside the next switch-off
    Clock::time_point m_invitedAt{};
    Invitation m_invitation;     // from a neighbour, to stream beside it
    bool m_switchedOff = false;  // the requests asked now are for a switch-off to abort
    // What the watchdog sees of the rig's thread and of one that loads for it, and the longest re-programming delay
    // chosen so far.
    CallWatch m_calls;
    CallWatch m_loaderCalls;
    std::atomic<Clock::rep> m_longestReprogramming{0};
};

}  // namespace oxsoak
