// oxsoak [SECONDS] [SEED]: a long run of the real module with four simulated cameras of different sensors, one
// thread for each, while a further thread unplugs, suspends, power-cycles and spoils the transfers of three of them.
// Each camera's thread also resets with requests in flight and, now and then, streams while a second thread loads
// stored settings. A failure counts only where neither the soak's own settings nor a fault it struck explain it, and
// a wait is judged by what the settings it chose let the request take.
// Prints its seed first and last "frames=N faults=N lost=N wrong=N hangs=N"; exits non-zero unless the last three
// are 0.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/DriverModule.h"
#include "host/DriverPaths.h"
#include "host/HostError.h"
#include "host/Property.h"
#include "platform/properties/PropError.h"
#include "platform/properties/PropHandling.h"
#include "platform/properties/PropTypes.h"
#include "simulator/Simulator.h"

namespace oxsoak {
namespace {

using namespace std::chrono_literals;
namespace DriverPath = oxsphere::DriverPath;
using oxsphere::Component;
using Clock = std::chrono::steady_clock;

constexpr int kRequestOk = 0;
constexpr int kNoFreeRequest = -2118;
constexpr int kRequestWaitTimeout = -2119;
// A wait for a result that the end of a clear of the request queues woke: a reset of the soak's own explains it.
constexpr int kWaitEndedByClear = -2135;
constexpr std::uint32_t kNativeStorage = 0x1;
constexpr std::uint32_t kUserScope = 1;
constexpr int kWaitSlice_ms = 100;
// A replugged camera must deliver a right frame within this.
constexpr auto kLongestRecovery = 20s;

// The soak's patience. What a request may take follows the settings it was asked with (see Allowance); these
// cover what no setting states. Time while a fault is on never counts (see quietTime).
// A frame's transfer, stages and completion, beyond what its settings ask for.
constexpr auto kHandling = 1s;
// What a busy machine or a sanitizer may add to any wait.
constexpr auto kSlack = 10s;
// Time-outs up to this are waited for. A request whose settings let it wait longer, or without end (for a trigger,
// say), is ended by a reset instead, which then is no fault.
constexpr std::chrono::milliseconds kLongestTimeoutAwaited = 5s;
// A call of the module's returns within this and the longest re-programming delay chosen so far, which a reset or a
// request that waits for the end of a clear may have to wait out. One that does not is hung, and ends the run.
constexpr auto kLongestCall = 6 * kSlack;

// Streaming while a second thread loads stored settings: how often, and how.
constexpr double kStreamShare = 0.02;  // of the steps
constexpr std::size_t kStreamInFlight = 4;
constexpr int kStreamLoads = 10;

constexpr int kSceneSize = 61;
constexpr std::size_t kUserBufferSize = 1 << 20;  // more than a plain window needs
constexpr std::size_t kMostUserBuffers = 16;
constexpr std::size_t kHistoryLength = 24;  // odd, so that the tiling shows in both directions

// Settings that let the sensor's samples through unchanged, relative to the setting; those a sensor lacks are
// skipped. Hidden ones have names that begin with "!".
const std::vector<std::pair<const char*, const char*>> kPlainSettings = {
    {"Camera/PixelFormat", "Mono8"},
    {"Camera/TestMode", "Off"},
    {"Camera/BinningMode", "Off"},
    {"Camera/TriggerMode", "Continuous"},
    {"Camera/AutoExposeControl", "Off"},
    {"Camera/AutoGainControl", "Off"},
    {"Camera/Expose_us", "100"},
    {"Camera/FrameDelay_us", "0"},
    {"Camera/ImageRequestTimeout_ms", "2000"},
    {"Camera/AdvancedOptions", "Off"},
    {"Camera/HDRControl/HDREnable", "Off"},
    {"Camera/!DigitalGain", "1"},
    {"Camera/!AnalogRGGBGain", "1"},
    {"Camera/!ADCMode", "Linear"},
    {"Camera/!SensorUserPars", "Off"},
    // A first value other than 0 rewrites the CCD's timing program, whatever !SensorUserPars says.
    {"Camera/!SensorSpeedTiming", "0"},
    // Each re-programming sleeps this long, so that requests would outlast their time-out.
    {"Camera/!ReprogDelay_ms", "0"},
    {"ImageProcessing/DefectivePixelsFilter/Mode", "Off"},
    {"ImageProcessing/DarkCurrentFilter/Mode", "Off"},
    {"ImageProcessing/FlatFieldFilter/Mode", "Off"},
    {"ImageProcessing/GainOffsetKnee/GainOffsetKneeEnable", "Off"},
    {"ImageProcessing/MirrorMode", "Off"},
    {"ImageProcessing/Mirror/MirrorOperationMode", "Global"},
    {"ImageProcessing/Mirror/MirrorModeGlobal", "Off"},
    {"ImageProcessing/ColorProcessing", "Raw"},
    {"ImageProcessing/Filter", "Off"},
    {"ImageProcessing/Saturation/Mode", "Off"},
    {"ImageProcessing/ColorTwist/ColorTwistInputCorrectionMatrixEnable", "Off"},
    {"ImageProcessing/ColorTwist/ColorTwistEnable", "Off"},
    {"ImageProcessing/ColorTwist/ColorTwistOutputCorrectionMatrixEnable", "Off"},
    {"ImageProcessing/!Gamma/!GammaEnable", "Off"},
    {"ImageProcessing/LUTOperations/LUTEnable", "Off"},
    {"ImageProcessing/ChannelSplit/ChannelSplitEnable", "Off"},
    {"ImageProcessing/WatermarkGenerator/WatermarkEnable", "Off"},
    {"ImageProcessing/!Rotation/!RotationEnable", "Off"},
    {"ImageDestination/PixelFormat", "Mono8"},
    {"ImageDestination/ScalerMode", "Off"},
};

// Properties the random settings leave alone: texts such as file names, and what only describes.
bool isLeftAlone(const Component& property) {
    const ox::CompType type = property.type();
    return type == ox::CompType::StringProperty || type == ox::CompType::PointerProperty ||
           (property.flags() & ox::CompFlag::Write) == 0;
}

std::optional<double> number(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end == text->c_str()) {
        return std::nullopt;
    }
    return value;
}

int countEntries(const char* folder) {
    int count = 0;
    if (DIR* dir = opendir(folder)) {
        while (const dirent* entry = readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(dir);
    }
    return count;
}

// What must return to where it started.
struct Footprint {
    int threads = 0;
    int descriptors = 0;
    std::vector<std::string> usage;
    bool operator==(const Footprint&) const = default;
};

// A request's "Result", as far as the soak tells them apart.
enum class Outcome : int {
    Timeout = 1,
    Error = 2,
    Aborted = 3,
    DeviceLost = 5,
};
// A set of them: what a fault explains.
using Outcomes = std::uint32_t;
constexpr Outcomes outcomes(std::initializer_list<Outcome> each) {
    Outcomes set = 0;
    for (const Outcome outcome : each) {
        set |= Outcomes{1} << static_cast<int>(outcome);
    }
    return set;
}
constexpr bool contains(Outcomes set, int result) {
    return result > 0 && result < 32 && (set & (Outcomes{1} << result)) != 0;
}

// The faults struck at one camera, or at the whole machine, one at a time in the order they began, each with what
// it explains. Any thread may call it.
class FaultLedger {
public:
    void begin(const char* name, Outcomes explained) {
        const std::lock_guard lock(m_lock);
        m_faults.push_back({name, explained});
        m_on = true;
        m_onSince = Clock::now();
    }
    void end() {
        const std::lock_guard lock(m_lock);
        m_on = false;
        m_timeOn += Clock::now() - m_onSince;
    }
    bool on() const {
        const std::lock_guard lock(m_lock);
        return m_on;
    }
    // How long faults have been on, all told.
    Clock::duration timeOn() const {
        const std::lock_guard lock(m_lock);
        return m_timeOn + (m_on ? Clock::now() - m_onSince : Clock::duration{0});
    }
    // The first fault that can touch what begins now: the one on, or the next.
    std::size_t next() const {
        const std::lock_guard lock(m_lock);
        return m_faults.size() - (m_on ? 1 : 0);
    }
    // Whether a fault from `first` on has begun.
    bool touched(std::size_t first) const {
        const std::lock_guard lock(m_lock);
        return m_faults.size() > first;
    }
    bool explains(std::size_t first, int result) const {
        const std::lock_guard lock(m_lock);
        Outcomes explained = 0;
        for (std::size_t each = first; each < m_faults.size(); ++each) {
            explained |= m_faults[each].explained;
        }
        return contains(explained, result);
    }
    // The names of the faults from `first` on.
    std::string names(std::size_t first) const {
        const std::lock_guard lock(m_lock);
        std::string names;
        for (std::size_t each = first; each < m_faults.size(); ++each) {
            names.append(names.empty() ? "" : ", ").append(m_faults[each].name);
        }
        return names;
    }

private:
    struct Fault {
        const char* name;
        Outcomes explained;
    };
    mutable std::mutex m_lock;
    std::vector<Fault> m_faults;
    bool m_on = false;
    Clock::time_point m_onSince{};
    Clock::duration m_timeOn{0};
};

// What the settings a request was asked with let it take once the device has it: a re-programming sleeps
// "!ReprogDelay_ms" (each request may need one, after a replug say), and the wait for its image lasts its
// "ImageRequestTimeout_ms" and its exposure, or has no end when the time-out is 0.
struct Allowance {
    std::chrono::milliseconds reprogramming{0};
    std::optional<std::chrono::milliseconds> timeout;

    // Whether it must end by itself; otherwise a reset may end it.
    bool awaited() const { return timeout && *timeout <= kLongestTimeoutAwaited; }
    Clock::duration total() const {
        return reprogramming + std::min(timeout.value_or(kLongestTimeoutAwaited), kLongestTimeoutAwaited) + kHandling;
    }
};

struct Totals {
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> faults{0};
    std::atomic<std::uint64_t> lost{0};
    std::atomic<std::uint64_t> wrong{0};
    std::atomic<std::uint64_t> hangs{0};
    // Not judged; they show what the run went through.
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> userBuffers{0};
    std::atomic<std::uint64_t> excused{0};
    std::atomic<std::uint64_t> endedByReset{0};
    std::atomic<std::uint64_t> wokenByReset{0};
    std::atomic<std::uint64_t> slowReprogramming{0};
    std::atomic<std::uint64_t> streams{0};
    std::atomic<std::uint64_t> loads{0};
};

const Clock::time_point g_started = Clock::now();
// The time into the run, as the history and the reports show it.
std::string runTime(Clock::time_point at = Clock::now()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(at - g_started).count());
    return text;
}

std::mutex g_reportLock;
void report(const std::string& serial, const std::string& what) {
    const std::string at = runTime();
    const std::lock_guard lock(g_reportLock);
    std::fprintf(stderr, "%s: %s: %s\n", serial.c_str(), at.c_str(), what.c_str());
}

// A refusal as the soak reports it: with the property library's words where the host has none.
std::string refusal(int code) {
    switch (code) {
        case ox::PropError::NotAProperty:
            return "-2001 (not a property)";
        case ox::PropError::InvalidListID:
            return "-2020 (Invalid proplist ID)";
        case ox::PropError::ComponentIDInvalid:
            return "-2021 (Invalid component ID)";
        default:
            return oxsphere::describeCode(code);
    }
}

// One camera and the thread that uses it.
class Rig {
public:
    Rig(oxsphere::DriverModule& module, Component devices, std::uint16_t type, std::string serial, bool disturbed,
        std::uint64_t seed, Totals& totals)
        : m_module(module),
          m_devices(devices),
          m_serial(std::move(serial)),
          m_disturbed(disturbed),
          m_random(seed),
          m_laterRandom(~seed),
          m_totals(totals),
          m_camera(std::make_unique<ox::sim::Camera>(ox::sim::CameraConfig{.type = type, .serial = m_serial})) {
        m_scene.width = kSceneSize;
        m_scene.height = kSceneSize;
        m_scene.bits = 8;
        for (int y = 0; y < kSceneSize; ++y) {
            for (int x = 0; x < kSceneSize; ++x) {
                m_scene.samples.push_back(static_cast<std::uint16_t>((x * 7 + y * 13 + type) & 0xFF));
            }
        }
        m_camera->setScene(m_scene);
    }

    ox::sim::Camera& camera() { return *m_camera; }
    const std::string& serial() const { return m_serial; }
    bool disturbed() const { return m_disturbed; }

    // What happened to the camera lately, shown with the first wrong image.
    void note(const std::string& event) {
        const std::string at = runTime();
        const std::lock_guard lock(m_historyLock);
        m_history.push_back(at + ": " + event);
        if (m_history.size() > kHistoryLength) {
            m_history.erase(m_history.begin());
        }
    }

    // The disturber's side. A fault explains what it does to the requests it touches; a replug asks for proof of
    // recovery.
    void beginFault(const char* name, Outcomes explained) { m_faults.begin(name, explained); }
    void endFault(bool replugged) {
        if (replugged) {
            m_mustRecover = true;
        }
        m_faults.end();
    }
    void askForRecovery() { m_mustRecover = true; }
    static void beginMachineFault(const char* name, Outcomes explained) { s_machineFaults.begin(name, explained); }
    static void endMachineFault() { s_machineFaults.end(); }

    // For the watchdog: the call of the module's that the rig's thread has waited in for too long.
    std::optional<std::string> stuckIn() const {
        const char* call = m_inCall;
        const Clock::duration waited = quietTime() - Clock::duration(m_callSince);
        if (call == nullptr || waited <= kLongestCall + Clock::duration(m_longestReprogramming)) {
            return std::nullopt;
        }
        return std::string(call) + " for " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waited).count()) + " s";
    }

    void run(const std::atomic<bool>& stop) {
        if (!open()) {
            return;
        }
        while (!stop) {
            step();
        }
        close();
    }

private:
    struct Window {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Window&) const = default;
    };
    static std::string text(const Window& window) {
        return std::to_string(window.x) + "," + std::to_string(window.y) + " " + std::to_string(window.w) + "x" +
               std::to_string(window.h);
    }

    Component at(const std::string& path) const {
        const std::optional<Component> found = m_driver.find(path);
        if (!found) {
            throw oxsphere::HostError("no " + path);
        }
        return *found;
    }
    // Methods are looked up once for each opening: a frame takes several calls.
    int call(const std::string& path, std::vector<ox::TaggedValue> parameters) {
        auto found = m_methods.find(path);
        if (found == m_methods.end()) {
            found = m_methods.emplace(path, at(path)).first;
        }
        return timed(found->first.c_str(), [&] { return found->second.call(parameters); });
    }
    template <class Call>
    int timed(const char* what, Call call) {
        m_callSince = quietTime().count();
        m_inCall = what;
        const int result = call();
        m_inCall = nullptr;
        return result;
    }
    std::optional<Component> setting(const std::string& path) const {
        return m_driver.find(std::string(DriverPath::BaseSetting) + "/" + path);
    }
    Component request(int number) const {
        return at(std::string(DriverPath::Requests) + "/Entry " + std::to_string(number));
    }

    bool open() {
        // A camera that is struck may be away for a while; then it must come back.
        const Clock::duration started = quietTime();
        std::uint32_t handle = ox::kInvalidHandle;
        for (;;) {
            const Mark since = mark();
            ox::sim::settle();
            const std::optional<Component> device = m_devices.find(m_serial);
            const int code =
                device ? timed("DriverInit", [&] { return m_module.init(device->handle(), &handle); }) : -1;
            if (code == 0) {
                break;
            }
            if (!struck(since) && overdue(started, kLongestRecovery)) {
                report(m_serial, "cannot open: " + std::to_string(code));
                ++m_totals.lost;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSlice_ms));
        }
        m_driver = Component(handle);
        m_handle = handle;
        m_plain = false;
        if (m_openedWith.empty()) {
            m_openedWith = settingTexts();
        }
        return true;
    }
    void close() {
        drain();
        if (timed("DriverClose", [this] { return m_module.close(m_handle); }) != 0) {
            report(m_serial, "close failed");
            ++m_totals.wrong;
        }
        m_handle = ox::kInvalidHandle;
        m_buffers.clear();
        m_methods.clear();
        m_properties.clear();
        m_clearMayBeOpen = false;
    }

    // The first faults of the camera's and of the machine's that may touch what begins at some moment: those on
    // then, and all later ones.
    struct FaultsFrom {
        std::size_t camera;
        std::size_t machine;
    };
    // What a request was asked for with.
    struct Mark {
        FaultsFrom asked;
        // A fault's after-effects outlast it: a failed transfer, or a FIFO reset that failed, spoils the transfers
        // started behind it, or the next one. So a fault may touch every request asked until one asked after its
        // end has ended (see settle), not only those asked while it was on.
        FaultsFrom reach;
        // Plain settings end every request within their time-out, with an image of the scene's window.
        bool plain;
        Allowance allowance;
        Clock::time_point at;
    };
    Mark mark() const {
        const FaultsFrom now{m_faults.next(), s_machineFaults.next()};
        const FaultsFrom reach{std::min(now.camera, m_unsettled.camera), std::min(now.machine, m_unsettled.machine)};
        return {now, reach, m_plain, m_allowance, Clock::now()};
    }
    // A request that the camera has given back with a result shows that the faults over before it was asked have
    // had their effects.
    void settle(const Mark& since) {
        m_unsettled.camera = std::max(m_unsettled.camera, since.asked.camera);
        m_unsettled.machine = std::max(m_unsettled.machine, since.asked.machine);
    }
    bool faultOn() const { return m_faults.on() || s_machineFaults.on(); }
    bool struck(const Mark& since) const {
        return m_faults.touched(since.reach.camera) || s_machineFaults.touched(since.reach.machine);
    }
    // Whether the soak's own settings, or a fault since, may have made something fail.
    bool excused(const Mark& since) const { return !since.plain || struck(since); }
    // A request that ended without an image: only the soak's own settings or a fault that touched it explain that,
    // and a fault only the results it can cause.
    bool explained(const Mark& since, int result) const {
        return !since.plain || m_faults.explains(since.reach.camera, result) ||
               s_machineFaults.explains(since.reach.machine, result);
    }
    // Waits are measured on a clock that stands still while a fault of the camera's or of the machine's is on
    // (the disturber strikes one at a time): what a fault holds up is its doing.
    Clock::duration quietTime() const {
        return Clock::now().time_since_epoch() - m_faults.timeOn() - s_machineFaults.timeOn();
    }
    bool overdue(Clock::duration since, Clock::duration limit) const { return quietTime() - since > limit; }

    void takeAllowance() {
        m_allowance = allowance();
        if (m_allowance.reprogramming.count() > 0) {
            ++m_totals.slowReprogramming;
            m_longestReprogramming = std::max<Clock::rep>(
                m_longestReprogramming, std::chrono::duration_cast<Clock::duration>(m_allowance.reprogramming).count());
        }
    }
    // The settings in use, as the module took them.
    Allowance allowance() const {
        const auto value = [this](const char* path) -> std::int64_t {
            const std::optional<Component> property = setting(path);
            return property ? property->readInt() : 0;
        };
        Allowance allowance;
        allowance.reprogramming = std::chrono::milliseconds(value("Camera/!ReprogDelay_ms"));
        if (const std::int64_t timeout_ms = value("Camera/ImageRequestTimeout_ms"); timeout_ms > 0) {
            allowance.timeout = std::chrono::milliseconds(timeout_ms + value("Camera/Expose_us") / 1000);
        }
        return allowance;
    }
    // The limits that the outstanding requests set. They end one after the other, each within its allowance;
    // between two that end passes no more than the longest allowance of one; and once a reset has aborted them,
    // the re-programming under way still sleeps out its delay.
    Clock::duration drainLimit() const {
        Clock::duration limit = kSlack;
        for (const auto& [number, since] : m_outstanding) {
            limit += since.allowance.total();
        }
        return limit;
    }
    Clock::duration requestLimit() const {
        Clock::duration limit{0};
        for (const auto& [number, since] : m_outstanding) {
            limit = std::max(limit, since.allowance.total());
        }
        return limit + kSlack;
    }
    Clock::duration abortLimit() const {
        Clock::duration limit{0};
        for (const auto& [number, since] : m_outstanding) {
            limit = std::max<Clock::duration>(limit, since.allowance.reprogramming);
        }
        return limit + kHandling + kSlack;
    }

    void step() {
        if (std::bernoulli_distribution(kStreamShare)(m_laterRandom)) {
            streamWhileLoading();
        }
        const int choice = std::uniform_int_distribution(0, 99)(m_random);
        note("step " + std::to_string(choice) + (m_plain ? " plain" : " random"));
        if (m_mustRecover && !faultOn()) {
            recover();
        } else if (choice < 60) {
            if (!m_plain) {
                makePlain();
            }
            capture(std::uniform_int_distribution(1, 64)(m_random));
        } else if (choice < 75) {
            randomSettings(std::uniform_int_distribution(1, 6)(m_random));
            capture(std::uniform_int_distribution(1, 3)(m_random));
        } else if (choice < 82) {
            makePlain();
        } else if (choice < 85) {
            lendBuffer();
        } else if (choice < 88) {
            saveAndLoad();
        } else if (choice < 95) {
            reset();
        } else {
            close();
            if (!open()) {
                throw oxsphere::HostError(m_serial + " cannot be opened again");
            }
        }
    }

    void makePlain() {
        for (const auto& [path, value] : kPlainSettings) {
            if (const auto property = setting(path)) {
                std::vector<std::string> values(static_cast<std::size_t>(std::max(1, property->valueCount())), value);
                if (const int code = property->writeTexts(values); code != 0) {
                    report(m_serial, std::string("cannot make ") + path + " plain: " + oxsphere::describeCode(code));
                }
            }
        }
        m_window = applyWindow(chooseWindow(m_random));
        m_plain = true;
    }

    static int least(const Component& property, int fallback) {
        return static_cast<int>(number(property.limitText(ox::ValueIndex::Min)).value_or(fallback));
    }
    // A small window somewhere on the sensor.
    Window chooseWindow(std::mt19937_64& random) const {
        const int width = static_cast<int>(at("Info/Camera/SensorXRes").readInt());
        const int height = static_cast<int>(at("Info/Camera/SensorYRes").readInt());
        const int minW = least(*setting("Camera/Aoi/W"), 16);
        const int minH = least(*setting("Camera/Aoi/H"), 4);
        Window window;
        window.w = std::uniform_int_distribution(minW, std::max(minW, std::min(width, 96)))(random) & ~7;
        window.h = std::uniform_int_distribution(minH, std::max(minH, std::min(height, 64)))(random) & ~1;
        window.w = std::max(window.w, minW);
        window.h = std::max(window.h, minH);
        window.x = std::uniform_int_distribution(0, width - window.w)(random) & ~1;
        window.y = std::uniform_int_distribution(0, height - window.h)(random) & ~1;
        return window;
    }
    // Answers the window as the setting took it.
    Window applyWindow(const Window& window) const {
        const Component x = *setting("Camera/Aoi/X");
        const Component y = *setting("Camera/Aoi/Y");
        const Component w = *setting("Camera/Aoi/W");
        const Component h = *setting("Camera/Aoi/H");
        // Shrink first, so that no step leaves the sensor.
        w.writeTexts({std::to_string(least(w, 16))});
        h.writeTexts({std::to_string(least(h, 4))});
        x.writeTexts({std::to_string(window.x)});
        y.writeTexts({std::to_string(window.y)});
        w.writeTexts({std::to_string(window.w)});
        h.writeTexts({std::to_string(window.h)});
        return {static_cast<int>(x.readInt()), static_cast<int>(y.readInt()), static_cast<int>(w.readInt()),
                static_cast<int>(h.readInt())};
    }
    Window settingWindow() const {
        return {
            static_cast<int>(setting("Camera/Aoi/X")->readInt()), static_cast<int>(setting("Camera/Aoi/Y")->readInt()),
            static_cast<int>(setting("Camera/Aoi/W")->readInt()), static_cast<int>(setting("Camera/Aoi/H")->readInt())};
    }

    void collect(const Component& list, std::vector<Component>& into) const {
        for (const Component& child : list.children()) {
            if (child.isList()) {
                collect(child, into);
            } else if (!child.isMethod() && !isLeftAlone(child)) {
                into.push_back(child);
            }
        }
    }

    // Legal values only: inside the limits or the dictionary that the tree reports.
    void randomSettings(int count) {
        if (m_properties.empty()) {
            collect(at(DriverPath::BaseSetting), m_properties);
        }
        for (int n = 0; n < count; ++n) {
            const Component& property =
                m_properties[std::uniform_int_distribution<std::size_t>(0, m_properties.size() - 1)(m_random)];
            if (!property.exists()) {
                continue;
            }
            const auto dictionary = property.dictionary();
            const int values = std::max(1, property.valueCount());
            std::vector<std::string> texts;
            for (int v = 0; v < values; ++v) {
                if (!dictionary.empty()) {
                    texts.push_back(
                        dictionary[std::uniform_int_distribution<std::size_t>(0, dictionary.size() - 1)(m_random)]
                            .first);
                    continue;
                }
                const auto low = number(property.limitText(ox::ValueIndex::Min));
                const auto high = number(property.limitText(ox::ValueIndex::Max));
                if (!low || !high || *high < *low) {
                    break;
                }
                // Mostly small values, so that exposures and timeouts stay short.
                const double share = std::pow(std::uniform_real_distribution(0.0, 1.0)(m_random), 6.0);
                const double value = *low + (*high - *low) * share;
                char text[64];
                if (property.type() == ox::CompType::DoubleProperty) {
                    std::snprintf(text, sizeof text, "%.6g", std::clamp(value, *low, *high));
                } else {
                    std::snprintf(text, sizeof text, "%lld", std::llround(std::clamp(value, *low, *high)));
                }
                texts.emplace_back(text);
            }
            if (static_cast<int>(texts.size()) == values) {
                property.writeTexts(texts);
                note("  set " + property.name() + " = " + texts.front());
                m_plain = false;
            }
        }
    }

    // Gives one request a buffer of the soak's own; its images must land there.
    void lendBuffer() {
        if (m_buffers.size() >= kMostUserBuffers) {
            return;
        }
        const int count = static_cast<int>(at(DriverPath::RequestCount).readInt());
        const int number = std::uniform_int_distribution(0, std::max(0, count - 1))(m_random);
        if (call(DriverPath::RequestConfigure, {ox::TaggedValue::ofInt(number)}) != 0) {
            return;  // in use
        }
        auto buffer = std::make_unique<std::vector<std::uint8_t>>(kUserBufferSize);
        const Component image = *request(number).find("Image");
        ox::ValueSlot data{};
        data.pointer = buffer->data();
        ox::ValueSlot size{};
        size.i64 = static_cast<std::int64_t>(buffer->size());
        const ox::ValueArray dataValue{ox::ValueType::Pointer, 1, &data};
        const ox::ValueArray sizeValue{ox::ValueType::Int64, 1, &size};
        const int written[] = {
            image.find("MemoryMode")->writeTexts({"User"}),
            ox::phWriteValuesAsApplication(image.find("Data")->handle(), &dataValue, 0, ox::WriteMode::Values, nullptr,
                                           0),
            ox::phWriteValuesAsApplication(image.find("Size")->handle(), &sizeValue, 0, ox::WriteMode::Values, nullptr,
                                           0),
        };
        const int unlocked = call(DriverPath::RequestUnlock, {ox::TaggedValue::ofInt(number)});
        if (std::ranges::any_of(written, [](int code) { return code != 0; }) || unlocked != 0) {
            report(m_serial,
                   "request " + std::to_string(number) + " refuses a user buffer: " + std::to_string(written[0]) + " " +
                       std::to_string(written[1]) + " " + std::to_string(written[2]) + " " + std::to_string(unlocked));
            ++m_totals.wrong;
        }
        m_buffers.push_back(std::move(buffer));
    }

    bool isLent(const void* address) const {
        return std::ranges::any_of(m_buffers, [&](const auto& buffer) {
            const auto* byte = static_cast<const std::uint8_t*>(address);
            return byte >= buffer->data() && byte < buffer->data() + buffer->size();
        });
    }

    // Saves or loads, as `method` is, the current setting under `name`; any thread may call it.
    static int storeSettings(const Component& method, const std::string& name) {
        std::vector<ox::TaggedValue> parameters{ox::TaggedValue::ofText(name.c_str()),
                                                ox::TaggedValue::ofInt(kNativeStorage),
                                                ox::TaggedValue::ofInt(kUserScope)};
        return method.call(parameters);
    }

    void saveAndLoad() {
        const std::string name = "soak-" + m_serial;
        if (const int saved =
                timed(DriverPath::SaveSettings, [&] { return storeSettings(at(DriverPath::SaveSettings), name); });
            saved != 0) {
            report(m_serial, "save failed: " + std::to_string(saved));
            ++m_totals.wrong;
            return;
        }
        if (const int loaded =
                timed(DriverPath::LoadSettings, [&] { return storeSettings(at(DriverPath::LoadSettings), name); });
            loaded != 0) {
            report(m_serial, "load failed: " + std::to_string(loaded));
            ++m_totals.wrong;
        }
        if (m_plain && settingWindow() != m_window) {
            report(m_serial, "a loaded setting differs from the saved one");
            ++m_totals.wrong;
        }
    }

    // Streams, a few requests in flight, while a second thread loads two stored settings of different windows in
    // turn. Each request is prepared from the one or the other: its image is that of one of the two windows.
    void streamWhileLoading() {
        if (!m_plain) {
            return;
        }
        const Window first = m_window;
        const std::string names[] = {"soak-" + m_serial + "-first", "soak-" + m_serial + "-second"};
        const Component save = at(DriverPath::SaveSettings);
        const Component load = at(DriverPath::LoadSettings);
        const int savedFirst = timed(DriverPath::SaveSettings, [&] { return storeSettings(save, names[0]); });
        const Window second = applyWindow(chooseWindow(m_laterRandom));
        // The images are told apart by their size.
        if (savedFirst != 0 || (second.w == first.w && second.h == first.h)) {
            m_window = applyWindow(first);
            if (savedFirst != 0) {
                report(m_serial, "save failed: " + std::to_string(savedFirst));
                ++m_totals.wrong;
            }
            return;
        }
        if (const int saved = timed(DriverPath::SaveSettings, [&] { return storeSettings(save, names[1]); });
            saved != 0) {
            report(m_serial, "save failed: " + std::to_string(saved));
            ++m_totals.wrong;
            m_window = applyWindow(first);
            return;
        }
        note("stream while loading");
        std::atomic<bool> loaded{false};
        std::vector<int> failures;
        std::thread loader([&] {
            const oxsphere::LibraryScope scope;
            for (int n = 0; n < kStreamLoads; ++n) {
                if (const int code = storeSettings(load, names[n % 2]); code != 0) {
                    failures.push_back(code);
                }
            }
            loaded = true;
        });
        m_window = second;
        m_otherWindow = first;
        try {
            capture(std::numeric_limits<int>::max(), kStreamInFlight, &loaded);
        } catch (...) {
            loader.join();
            throw;
        }
        loader.join();
        m_otherWindow.reset();
        if (failures.empty() && settingWindow() != second) {
            report(m_serial, "the window loaded last differs from the one saved: " + text(settingWindow()) + " for " +
                                 text(second) + ", after " + text(first));
            ++m_totals.wrong;
        }
        ++m_totals.streams;
        m_totals.loads += kStreamLoads - failures.size();
        for (const int code : failures) {
            report(m_serial, "a stored setting could not be loaded while the camera streamed: " + refusal(code));
            ++m_totals.wrong;
        }
        m_window = applyWindow(first);
    }

    // Aborts all that is queued, with a few requests in flight: the reset frees them.
    void reset() {
        takeAllowance();
        int inFlight = std::uniform_int_distribution(0, 4)(m_laterRandom);
        while (inFlight-- > 0 && ask()) {
        }
        abortAll();
        drain();
    }

    // A reset returns once the device gave up all it held, or at once when it cannot do so yet (gone, or
    // re-programming): then the clear goes on until it can. The requests it aborted go back to the free ones
    // without passing a result queue, and its end wakes a wait for a result.
    void abortAll() {
        call(DriverPath::RequestReset, {ox::TaggedValue::ofInt(0), ox::TaggedValue::ofInt(0)});
        m_clearMayBeOpen = true;
        forgetFreed();
    }

    // While a clear of the soak's own may go on, an outstanding request that is free again was ended by it.
    // Otherwise nothing frees a request that the soak has not unlocked.
    void forgetFreed() {
        for (auto each = m_outstanding.begin(); each != m_outstanding.end();) {
            if (request(each->first).find("State")->valueText() != "Idle") {
                ++each;
                continue;
            }
            if (m_clearMayBeOpen) {
                ++m_totals.endedByReset;
            } else {
                report(m_serial, "request " + std::to_string(each->first) + " went back without a result");
                ++m_totals.lost;
            }
            each = m_outstanding.erase(each);
        }
    }
    // Results come again once a clear is over; all it freed has been freed then.
    void clearIsOver() {
        if (m_clearMayBeOpen) {
            forgetFreed();
            m_clearMayBeOpen = false;
        }
    }

    void reportHang(std::size_t requests, const std::string& how) {
        dumpHistory();
        report(m_serial, std::to_string(requests) + " requests " + how);
        m_totals.hangs += 1;
        m_totals.lost += requests;
    }

    // Ends every outstanding request. Once all of them should have ended, those that plain settings should have
    // ended by their time-out are hung; a reset then ends the rest, which their settings may have let wait without
    // end. One that not even the reset ends is hung as well.
    void drain() {
        Clock::duration started = quietTime();
        Clock::duration limit = drainLimit();
        bool reset = false;
        std::set<int> late;
        while (!m_outstanding.empty()) {
            if (waitOne()) {
                continue;
            }
            forgetFreed();
            if (m_outstanding.empty() || !overdue(started, limit)) {
                continue;
            }
            if (!reset) {
                for (const auto& [number, since] : m_outstanding) {
                    if (since.plain && since.allowance.awaited()) {
                        late.insert(number);
                    }
                }
                if (!late.empty()) {
                    reportHang(late.size(), "did not end within their time-out");
                }
                reset = true;
                limit = abortLimit();
                abortAll();
                started = quietTime();
                continue;
            }
            std::size_t never = 0;
            for (const auto& [number, since] : m_outstanding) {
                never += late.contains(number) ? 0 : 1;
            }
            if (never > 0) {
                reportHang(never, "never ended, not even by a reset");
            }
            m_outstanding.clear();
        }
    }

    // Asks for `frames` images, at most `inFlight` at a time, and waits for all it asked for; `enough` may end the
    // asking earlier.
    void capture(int frames, std::size_t inFlight = std::numeric_limits<std::size_t>::max(),
                 const std::atomic<bool>* enough = nullptr) {
        takeAllowance();
        int asked = 0;
        const auto asking = [&] { return asked < frames && (enough == nullptr || !*enough); };
        Clock::duration progress = quietTime();
        while (asking() || !m_outstanding.empty()) {
            while (asking() && m_outstanding.size() < inFlight && ask()) {
                ++asked;
            }
            if (waitOne()) {
                progress = quietTime();
                continue;
            }
            if (m_clearMayBeOpen) {
                forgetFreed();
            }
            if (!m_outstanding.empty() && overdue(progress, requestLimit())) {
                drain();
                return;
            }
        }
    }

    // Asks for an image with the settings in use; false when no request is free.
    bool ask() {
        const Mark since = mark();
        const int number = call(DriverPath::RequestSingle, {ox::TaggedValue::ofInt(0)});
        if (number == kNoFreeRequest) {
            return false;
        }
        if (number < 0) {
            if (!excused(since)) {
                report(m_serial, "a request was refused: " + refusal(number) +
                                     (m_otherWindow ? ", while another thread loaded stored settings" : ""));
                ++m_totals.lost;
            }
            return true;
        }
        if (const auto [at, added] = m_outstanding.emplace(number, since); !added) {
            report(m_serial, "request " + std::to_string(number) + " was handed out again before it ended");
            ++m_totals.lost;
            at->second = since;
        }
        return true;
    }

    // Waits a little for a request to end and checks it; false when none did.
    bool waitOne() {
        const int number =
            call(DriverPath::RequestWaitFor, {ox::TaggedValue::ofInt(kWaitSlice_ms), ox::TaggedValue::ofInt(0)});
        if (number == kRequestWaitTimeout) {
            return false;
        }
        if (number == kWaitEndedByClear) {
            if (m_clearMayBeOpen) {
                ++m_totals.wokenByReset;
                clearIsOver();
            } else {
                report(m_serial, "a wait for a result ended without one (-2135), with no reset of the soak's going on");
                ++m_totals.wrong;
            }
            return false;
        }
        if (number < 0) {
            report(m_serial, "waiting failed: " + std::to_string(number));
            ++m_totals.wrong;
            return false;
        }
        clearIsOver();
        const auto found = m_outstanding.find(number);
        if (found == m_outstanding.end()) {
            report(m_serial, "request " + std::to_string(number) + " ended without being asked for");
            ++m_totals.wrong;
        }
        const Component ended = request(number);
        const int result = static_cast<int>(ended.find("Result")->readInt());
        if (found != m_outstanding.end()) {
            const Mark since = found->second;
            m_outstanding.erase(found);
            settle(since);
            if (result == kRequestOk) {
                ++m_totals.frames;
                if (since.plain) {
                    ++m_totals.checked;
                    if (!checkImage(ended)) {
                        ++m_totals.wrong;
                    }
                }
            } else if (explained(since, result)) {
                ++m_totals.excused;
            } else {
                dumpChangedSettings();
                const std::string machine = s_machineFaults.names(since.reach.machine);
                const std::string camera = m_faults.names(since.reach.camera);
                const std::string faults = machine + (machine.empty() || camera.empty() ? "" : ", ") + camera;
                report(m_serial, "a request asked at " + runTime(since.at) +
                                     " failed: " + ended.find("Result")->valueText() + ", " +
                                     (faults.empty() ? "with no fault touching it" : "touched only by: " + faults));
                ++m_totals.lost;
            }
        }
        call(DriverPath::RequestUnlock, {ox::TaggedValue::ofInt(number)});
        return true;
    }

    // With processing off, the image is the scene's window, sample for sample; while two settings take turns, the
    // window of either, told apart by its size.
    bool checkImage(const Component& request) {
        const Component image = *request.find("Image");
        const auto field = [&](const char* name) { return image.find(name)->readInt(); };
        const int width = static_cast<int>(field("Width"));
        const int height = static_cast<int>(field("Height"));
        const int pitch = static_cast<int>(field("LinePitch"));
        const auto size = static_cast<std::size_t>(field("Size"));
        const auto* data = static_cast<const std::uint8_t*>(image.find("Data")->readPointer());
        const Window window =
            m_otherWindow && width == m_otherWindow->w && height == m_otherWindow->h ? *m_otherWindow : m_window;
        if (width != window.w || height != window.h || image.find("PixelFormat")->valueText() != "Mono8" ||
            pitch < width || size < static_cast<std::size_t>(pitch) * height || data == nullptr) {
            report(m_serial, "an image of " + std::to_string(width) + "x" + std::to_string(height) + " " +
                                 image.find("PixelFormat")->valueText() + " for a window of " + text(window) +
                                 (m_otherWindow ? " or " + text(*m_otherWindow) : ""));
            return false;
        }
        if (image.find("MemoryMode")->valueText() == "User") {
            if (!isLent(data)) {
                report(m_serial, "an image of a request with a user buffer lies elsewhere");
                return false;
            }
            ++m_totals.userBuffers;
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int sx = (window.x + x) % kSceneSize;
                const int sy = (window.y + y) % kSceneSize;
                const auto expected = static_cast<std::uint8_t>(m_scene.samples[sy * kSceneSize + sx]);
                if (data[static_cast<std::size_t>(y) * pitch + x] != expected) {
                    dumpChangedSettings();
                    report(m_serial, "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                                         std::to_string(data[static_cast<std::size_t>(y) * pitch + x]) + ", not " +
                                         std::to_string(expected) + " of the window " + text(window) +
                                         (m_otherWindow ? " or " + text(*m_otherWindow) : "") + " in a buffer of " +
                                         (image.find("MemoryMode")->valueText() == "User" ? "the soak" : "the module"));
                    return false;
                }
            }
        }
        return true;
    }

    void dumpHistory() {
        const std::lock_guard lock(m_historyLock);
        for (const std::string& event : m_history) {
            report(m_serial, "  after " + event);
        }
    }

    std::map<std::string, std::string> settingTexts() const {
        std::map<std::string, std::string> texts;
        std::vector<Component> all;
        collect(at(DriverPath::BaseSetting), all);
        for (const Component& each : all) {
            std::string joined;
            for (const std::string& text : each.valueTexts()) {
                joined += text + ",";
            }
            texts[each.name() + "#" + std::to_string(each.handle())] = joined;
        }
        return texts;
    }
    // Names the settings that differ from those the camera was opened with, once, to show what spoilt an image.
    void dumpChangedSettings() {
        if (m_dumped) {
            return;
        }
        m_dumped = true;
        dumpHistory();
        report(m_serial, "  window " + text(m_window));
        const auto now = settingTexts();
        for (const auto& [name, text] : now) {
            if (m_openedWith[name] != text) {
                report(m_serial, std::string("  changed ")
                                     .append(name)
                                     .append(" = ")
                                     .append(text)
                                     .append(" (was ")
                                     .append(m_openedWith[name])
                                     .append(")"));
            }
        }
    }

    // After a replug, the same handle captures again with the settings it had.
    void recover() {
        m_mustRecover = false;
        drain();
        if (!m_plain) {
            makePlain();
        }
        const Clock::duration started = quietTime();
        const std::uint64_t framesBefore = m_totals.frames;
        const std::uint64_t wrongBefore = m_totals.wrong;
        while (!overdue(started, kLongestRecovery)) {
            if (faultOn()) {
                m_mustRecover = true;  // struck again; try once it is over
                return;
            }
            capture(1);
            if (m_totals.frames > framesBefore && m_totals.wrong == wrongBefore) {
                return;
            }
        }
        report(m_serial, "captures nothing after being plugged in again");
        ++m_totals.lost;
    }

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
    std::vector<Component> m_properties;
    std::map<std::string, Component> m_methods;
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> m_buffers;
    std::map<int, Mark> m_outstanding;
    Window m_window;
    std::optional<Window> m_otherWindow;  // while two stored settings take turns
    bool m_plain = false;
    Allowance m_allowance;  // of the settings in use
    // A reset of the soak's own may still be clearing: it may yet free requests and wake a wait.
    bool m_clearMayBeOpen = false;
    FaultsFrom m_unsettled{0, 0};  // the first faults whose effects may not all have shown yet
    bool m_dumped = false;
    std::mutex m_historyLock;
    std::vector<std::string> m_history;
    std::map<std::string, std::string> m_openedWith;
    FaultLedger m_faults;
    std::atomic<bool> m_mustRecover{false};
    // What the watchdog sees: the module's call under way, since when on the quiet clock, and the longest
    // re-programming delay chosen so far.
    std::atomic<const char*> m_inCall{nullptr};
    std::atomic<Clock::rep> m_callSince{0};
    std::atomic<Clock::rep> m_longestReprogramming{0};
    static inline FaultLedger s_machineFaults;
};

// Strikes the disturbed cameras, one fault at a time, until told to stop. Each fault explains the results that
// it may give the requests it touches.
void disturb(std::vector<Rig*> rigs, std::uint64_t seed, const std::atomic<bool>& stop, Totals& totals) {
    // A transfer that fails has the FIFOs reset, which aborts those started behind it.
    constexpr Outcomes kAbortedBehind = outcomes({Outcome::Aborted});
    // Asleep, the cameras fail every transfer and lose power; unplugged, they are gone. Either may come back
    // before a request's time-out, or after it.
    constexpr Outcomes kAway = outcomes({Outcome::Timeout, Outcome::Error, Outcome::DeviceLost}) | kAbortedBehind;
    // A frame that never comes ends its request by its time-out.
    constexpr Outcomes kSilent = outcomes({Outcome::Timeout}) | kAbortedBehind;
    // A footer that fails its check fails its request.
    constexpr Outcomes kBadFooters = outcomes({Outcome::Error}) | kAbortedBehind;
    // So does a transfer that is cut short or fails; when that was the trigger, the frame never comes.
    constexpr Outcomes kSpoiledTransfers = outcomes({Outcome::Error, Outcome::Timeout}) | kAbortedBehind;
    std::mt19937_64 random(seed);
    const auto pause = [&](int low_ms, int high_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(low_ms, high_ms)(random)));
    };
    while (!stop) {
        pause(1, 15);
        Rig& rig = *rigs[std::uniform_int_distribution<std::size_t>(0, rigs.size() - 1)(random)];
        ox::sim::Camera& camera = rig.camera();
        const int kind = std::uniform_int_distribution(0, 8)(random);
        ++totals.faults;
        if (kind == 0) {
            Rig::beginMachineFault("suspend", kAway);
            ox::sim::suspend();
            pause(2, 20);
            ox::sim::resume();
            ox::sim::settle();
            Rig::endMachineFault();
            for (Rig* each : rigs) {
                each->askForRecovery();
            }
            continue;
        }
        rig.note("fault " + std::to_string(kind));
        bool replugged = false;
        switch (kind) {
            case 1:
                rig.beginFault("unplug", kAway);
                camera.unplug();
                ox::sim::settle();
                pause(2, 30);
                camera.plug();
                replugged = true;
                break;
            case 2:
                rig.beginFault("power cycle", kAway);
                camera.powerCycle();
                replugged = true;
                break;
            case 3:
                rig.beginFault("silence", kSilent);
                camera.setSilent(true);
                pause(5, 100);
                camera.setSilent(false);
                break;
            case 4:
                rig.beginFault("bad footers", kBadFooters);
                camera.corruptFooters(std::uniform_int_distribution(1, 3)(random));
                pause(5, 30);
                break;
            default: {
                const bool fail = kind % 2 == 0;
                rig.beginFault(fail ? "failed transfers" : "short transfers", kSpoiledTransfers);
                camera.inject({.kind = fail ? ox::sim::FaultKind::Fail : ox::sim::FaultKind::Short,
                               .after = std::uniform_int_distribution<std::uint64_t>(0, 40)(random),
                               .count = std::uniform_int_distribution<std::uint64_t>(1, 4)(random)});
                pause(5, 50);
                break;
            }
        }
        camera.clearFaults();
        ox::sim::settle();
        rig.endFault(replugged);
    }
}

Footprint footprint() {
    Footprint now;
    now.threads = countEntries("/proc/self/task");
    now.descriptors = countEntries("/proc/self/fd");
    if (const auto diagnostics = Component().find("DebugInfooxKestrelModule")) {
        if (const auto update = diagnostics->find("Update@v")) {
            std::vector<ox::TaggedValue> none;
            update->call(none);
        }
        if (const auto observed = diagnostics->find("ObservedObjects")) {
            now.usage = observed->valueTexts();
        }
    }
    return now;
}

// The usage statistics name each class with its count; "allocated" totals grow and are not compared.
// Classes with one instance for the whole process, made when first needed, are left out.
std::vector<std::string> liveCounts(const std::vector<std::string>& usage) {
    static const char* const kMadeOnce[] = {"ParallelExecutionHelper"};
    std::vector<std::string> counts;
    for (const std::string& text : usage) {
        const std::string name = text.substr(0, text.find(": "));
        if (std::ranges::find(kMadeOnce, name) == std::end(kMadeOnce)) {
            counts.push_back(text.substr(0, text.find(' ', text.find(": ") + 2)));
        }
    }
    return counts;
}

// Prints what the run went through, and answers whether it passed.
bool summarize(const Totals& totals, std::uint64_t seed) {
    std::fprintf(stderr,
                 "checked=%" PRIu64 " in-user-buffers=%" PRIu64 " failed-as-expected=%" PRIu64
                 " ended-by-reset=%" PRIu64 " woken-by-reset=%" PRIu64 " slow-reprogramming=%" PRIu64
                 " streams-while-loading=%" PRIu64 " loads=%" PRIu64 "\n",
                 totals.checked.load(), totals.userBuffers.load(), totals.excused.load(), totals.endedByReset.load(),
                 totals.wokenByReset.load(), totals.slowReprogramming.load(), totals.streams.load(),
                 totals.loads.load());
    std::printf("frames=%" PRIu64 " faults=%" PRIu64 " lost=%" PRIu64 " wrong=%" PRIu64 " hangs=%" PRIu64 "\n",
                totals.frames.load(), totals.faults.load(), totals.lost.load(), totals.wrong.load(),
                totals.hangs.load());
    if (totals.lost != 0 || totals.wrong != 0 || totals.hangs != 0) {
        std::fprintf(stderr, "oxsoak: failed with seed=%" PRIu64 "\n", seed);
        return false;
    }
    return true;
}

// Ends the run when a rig's thread waits in a call of the module's that does not return: nothing else could.
void watch(const std::vector<std::unique_ptr<Rig>>& rigs, const std::atomic<bool>& stop, Totals& totals,
           std::uint64_t seed) {
    while (!stop) {
        std::this_thread::sleep_for(1s);
        for (const auto& rig : rigs) {
            if (const std::optional<std::string> call = rig->stuckIn()) {
                report(rig->serial(), "hung in " + *call);
                ++totals.hangs;
                summarize(totals, seed);
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }
}

int run(double seconds, std::uint64_t seed) {
    std::printf("seed=%" PRIu64 "\n", seed);
    std::fflush(stdout);
    Totals totals;
    {
        oxsphere::DriverModule module(oxsphere::DriverModule::defaultFile());
        const oxsphere::OwnList host("oxsoak");
        const ox::DriverParamRecord libWide{ox::DriverParamType::Component, 0, host.get().handle()};
        module.setParam(0, ox::DriverParam::LibWideParent, &libWide, sizeof libWide);
        const oxsphere::OwnList devices("Devices", host.get());

        struct Choice {
            std::uint16_t type;
            const char* serial;
        };
        // A CMOS camera stays undisturbed; a CCD, a further CMOS and a colour CMOS are struck.
        const Choice choices[] = {
            {0x40BC, "SOAK0001"}, {0x0020, "SOAK0002"}, {0x002C, "SOAK0003"}, {0x005D, "SOAK0004"}};
        std::vector<std::unique_ptr<Rig>> rigs;
        std::uint64_t next = seed;
        for (const Choice& choice : choices) {
            rigs.push_back(std::make_unique<Rig>(module, devices.get(), choice.type, choice.serial, !rigs.empty(),
                                                 ++next * 0x9E3779B97F4A7C15ULL, totals));
        }
        ox::sim::settle();
        module.enumerate(devices.get().handle());
        ox::sim::settle();
        const Footprint before = footprint();

        std::atomic<bool> stop{false};
        std::atomic<bool> joined{false};
        std::thread watchdog(watch, std::cref(rigs), std::cref(joined), std::ref(totals), seed);
        std::vector<std::thread> threads;
        threads.reserve(rigs.size());
        for (const auto& rig : rigs) {
            threads.emplace_back([&rig, &stop, &totals] {
                try {
                    oxsphere::LibraryScope scope;
                    rig->run(stop);
                } catch (const std::exception& error) {
                    report(rig->serial(), std::string("stopped: ") + error.what());
                    ++totals.lost;
                }
            });
        }
        std::vector<Rig*> disturbed;
        for (const auto& rig : rigs) {
            if (rig->disturbed()) {
                disturbed.push_back(rig.get());
            }
        }
        std::atomic<bool> stopFaults{false};
        std::thread disturber(disturb, disturbed, seed ^ 0x5EEDULL, std::cref(stopFaults), std::ref(totals));
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds) * 0.9);
        stopFaults = true;
        disturber.join();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds) * 0.1);
        stop = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        joined = true;
        watchdog.join();
        ox::sim::settle();
        const Footprint after = footprint();
        if (after.threads != before.threads || after.descriptors != before.descriptors ||
            liveCounts(after.usage) != liveCounts(before.usage)) {
            std::fprintf(stderr, "left behind: threads %d -> %d, descriptors %d -> %d\n", before.threads, after.threads,
                         before.descriptors, after.descriptors);
            for (std::size_t i = 0; i < std::min(before.usage.size(), after.usage.size()); ++i) {
                if (liveCounts({before.usage[i]}) != liveCounts({after.usage[i]})) {
                    std::fprintf(stderr, "  %s -> %s\n", before.usage[i].c_str(), after.usage[i].c_str());
                }
            }
            ++totals.lost;
        }
        module.enumClose();
    }
    return summarize(totals, seed) ? 0 : 1;
}

}  // namespace
}  // namespace oxsoak

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 60.0;
    const std::uint64_t seed =
        argc > 2 ? std::strtoull(argv[2], nullptr, 0)
                 : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: oxsoak [SECONDS] [SEED]\n");
        return 2;
    }
    try {
        return oxsoak::run(seconds, seed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "oxsoak: %s\n", error.what());
        return 1;
    }
}
