// The rig's switch-offs: a thread loads two stored settings in turn that switch the camera off and on, while its
// requests wait for a trigger that never comes and have no time-out, and a neighbour streams and loads settings of
// its own beside it. Each request comes back once, aborted by the switch-off; every load returns; the neighbour is
// judged as ever; and the camera, switched on again, serves a right frame.
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include "host/DriverPaths.h"
#include "tools/soak/Rig.h"

namespace oxsoak {
namespace {

namespace DriverPath = oxsphere::DriverPath;

constexpr const char* kPowerMode = "System/PowerMode";
constexpr const char* kTriggerMode = "Camera/TriggerMode";
constexpr const char* kTimeout = "Camera/ImageRequestTimeout_ms";
// A level that the camera's input never has, and no time-out: a capture waits without end.
constexpr const char* kTriggerThatNeverComes = "OnHighLevel";
constexpr const char* kNoTimeout = "0";
// How often the requests are looked at until the camera has them.
constexpr std::chrono::milliseconds kLookAgain{5};
// What the watchdog names should a load not return.
constexpr const char* kSwitchingLoad = "Methods/LoadSettings@isii, switching the camera off or on";

// The neighbour stops streaming however the switch-off ends.
class EndOf {
public:
    explicit EndOf(Invitation& invitation) : m_invitation(invitation) {}
    EndOf(const EndOf&) = delete;
    EndOf& operator=(const EndOf&) = delete;
    ~EndOf() { m_invitation.end(); }

private:
    Invitation& m_invitation;
};

}  // namespace

int Rig::write(const char* path, const std::string& value) {
    const std::optional<Component> own = m_driver.find(path);
    const std::optional<Component> found = own ? own : m_setting.find(path);
    const Component property = found ? *found : at(path);  // which throws
    return timed(path, [&] { return property.writeTexts({value}); });
}

// The neighbour streams from its next step on; this camera is switched off once it has answered.
void Rig::inviteNeighbour() {
    Rig& neighbour =
        *m_neighbours[std::uniform_int_distribution<std::size_t>(0, m_neighbours.size() - 1)(m_laterRandom)];
    if (neighbour.m_invitation.post()) {
        m_invited = &neighbour;
        m_invitedAt = Clock::now();
    }
}

void Rig::switchOffWhileLoading() {
    Rig& neighbour = *std::exchange(m_invited, nullptr);
    const EndOf over{neighbour.m_invitation};
    const bool beside = neighbour.m_invitation.answer().value_or(false);
    note(std::string("switch off while loading, ") + (beside ? "with " : "without ") + neighbour.serial() +
         " streaming beside it");
    const Mark started = m_judge.mark(m_plain, m_allowance);
    makePlain(m_laterRandom);
    // The two stored settings differ in their power mode alone.
    const std::string names[] = {"soak-" + m_serial + "-off", "soak-" + m_serial + "-on"};
    const Component save = at(DriverPath::SaveSettings);
    const Component load = at(DriverPath::LoadSettings);
    const auto prepared = [&](const std::string& what, int code) {
        if (code != 0) {
            report(m_serial, "before being switched off while loading, cannot " + what + ": " + refusal(code));
            ++m_totals.wrong;
        }
        return code == 0;
    };
    m_plain = false;
    bool switched = false;
    if (prepared("wait for a trigger", write(kTriggerMode, kTriggerThatNeverComes)) &&
        prepared("wait without a time-out", write(kTimeout, kNoTimeout)) &&
        prepared("save the setting that is on",
                 timed(DriverPath::SaveSettings, [&] { return storeSettings(save, names[1]); })) &&
        prepared("be switched off", write(kPowerMode, "Off")) &&
        prepared("save the setting that is off",
                 timed(DriverPath::SaveSettings, [&] { return storeSettings(save, names[0]); })) &&
        prepared("be switched on", write(kPowerMode, "On"))) {
        takeAllowance();
        m_switchedOff = true;
        switched = true;
        for (int round = 0; round < kSwitchRounds && switchOffRound(load, names); ++round) {
        }
        m_switchedOff = false;
        ++m_totals.switchOffs;
        // Nothing comes back twice: waitOne reports a request that was not outstanding.
        waitOne();
    }
    if (at(kPowerMode).valueText() != "On") {
        if (switched && !m_judge.struck(started)) {
            report(m_serial, "stays off after loading a setting that switches it on");
            ++m_totals.wrong;
        }
        write(kPowerMode, "On");
    }
    makePlain(m_laterRandom);
    proveCapturing("being switched off and on by stored settings");
}

// Asks for requests that wait for the trigger and, once the camera has them, loads the two settings, off and on,
// on a thread of its own.
bool Rig::switchOffRound(const Component& load, const std::string (&names)[2]) {
    while (m_outstanding.size() < kSwitchInFlight && ask()) {
    }
    const Clock::duration asked = m_judge.quietTime();
    const auto capturing = [this] {
        return std::ranges::all_of(m_outstanding, [this](const auto& each) {
            return request(each.first).find("State")->valueText() == "Capturing";
        });
    };
    while (!capturing() && !m_judge.overdue(asked, kSwitchPatience)) {
        std::this_thread::sleep_for(kLookAgain);
    }
    const Mark started = m_judge.mark(m_plain, m_allowance);
    std::future<std::vector<int>> loads = std::async(std::launch::async, [&] {
        const oxsphere::LibraryScope scope;
        std::vector<int> codes;
        for (const std::string& name : names) {
            codes.push_back(timed(m_loaderCalls, kSwitchingLoad, [&] { return storeSettings(load, name); }));
        }
        return codes;
    });
    // Until the loads return, the watchdog judges them; then the requests must be back soon.
    std::optional<Clock::duration> loaded;
    bool hung = false;
    while (!loaded || !m_outstanding.empty()) {
        if (!loaded && loads.wait_for(std::chrono::seconds{0}) == std::future_status::ready) {
            loaded = m_judge.quietTime();
        }
        if (waitOne() || !loaded || !m_judge.overdue(*loaded, kSwitchPatience)) {
            continue;
        }
        reportHang(m_outstanding.size(), "did not come back once loads had switched the camera off and on");
        hung = true;
        abortAll();
        drain();
    }
    for (const int code : loads.get()) {
        if (code == 0) {
            ++m_totals.loads;
        } else if (!m_judge.struck(started)) {
            report(m_serial,
                   "a stored setting that switches the camera off or on could not be loaded: " + refusal(code));
            ++m_totals.wrong;
        }
    }
    return !hung;
}

}  // namespace oxsoak
