// oxsoak [SECONDS] [SEED]: a long run of the real module with four simulated cameras of different sensors, one
// thread for each, while a further thread unplugs, suspends, power-cycles and spoils the transfers of three of them.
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
constexpr std::uint32_t kNativeStorage = 0x1;
constexpr std::uint32_t kUserScope = 1;
constexpr int kWaitSlice_ms = 100;
// How long a request may take to end after the soak stopped asking for frames, before it counts as hung.
constexpr auto kLongestDrain = 15s;
// A replugged camera must deliver a right frame within this.
constexpr auto kLongestRecovery = 20s;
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
};

std::mutex g_reportLock;
void report(const std::string& serial, const std::string& what) {
    const std::lock_guard lock(g_reportLock);
    std::fprintf(stderr, "%s: %s\n", serial.c_str(), what.c_str());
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
        const std::lock_guard lock(m_historyLock);
        m_history.push_back(event);
        if (m_history.size() > kHistoryLength) {
            m_history.erase(m_history.begin());
        }
    }

    // The disturber's side: while a fault is on, no failure counts; a replug asks for proof of recovery.
    void beginFault() { ++m_faultsOn; }
    void endFault(bool replugged) {
        if (replugged) {
            m_mustRecover = true;
        }
        ++m_faultEpoch;
        --m_faultsOn;
    }
    static void beginMachineFault() { ++s_machineFaultsOn; }
    static void endMachineFault() {
        ++s_machineEpoch;
        --s_machineFaultsOn;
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
    };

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
        return found->second.call(parameters);
    }
    std::optional<Component> setting(const std::string& path) const {
        return m_driver.find(std::string(DriverPath::BaseSetting) + "/" + path);
    }

    bool open() {
        // A camera that is struck may be away for a while; then it must come back.
        const auto started = Clock::now();
        std::uint32_t handle = ox::kInvalidHandle;
        for (;;) {
            const Mark since = mark();
            ox::sim::settle();
            const std::optional<Component> device = m_devices.find(m_serial);
            const int code = device ? m_module.init(device->handle(), &handle) : -1;
            if (code == 0) {
                break;
            }
            if (!since.faultOn && !mark().faultOn && Clock::now() - started > kLongestRecovery) {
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
        if (m_module.close(m_handle) != 0) {
            report(m_serial, "close failed");
            ++m_totals.wrong;
        }
        m_handle = ox::kInvalidHandle;
        m_buffers.clear();
        m_methods.clear();
        m_properties.clear();
    }

    // A failure is excused while a fault was on, or by the soak's own random settings.
    struct Mark {
        std::uint64_t faultEpoch;
        std::uint64_t machineEpoch;
        bool faultOn;
        // Plain settings end every request within their time-out.
        bool plain;
    };
    Mark mark() const {
        return {m_faultEpoch.load(), s_machineEpoch.load(), m_faultsOn.load() > 0 || s_machineFaultsOn.load() > 0,
                m_plain};
    }
    bool excused(const Mark& since) const {
        const Mark now = mark();
        return !m_plain || since.faultOn || now.faultOn || now.faultEpoch != since.faultEpoch ||
               now.machineEpoch != since.machineEpoch;
    }

    void step() {
        const int choice = std::uniform_int_distribution(0, 99)(m_random);
        note("step " + std::to_string(choice) + (m_plain ? " plain" : " random"));
        if (m_mustRecover && !m_faultsOn && !s_machineFaultsOn) {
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
        // A small window somewhere on the sensor.
        const Component x = *setting("Camera/Aoi/X");
        const Component y = *setting("Camera/Aoi/Y");
        const Component w = *setting("Camera/Aoi/W");
        const Component h = *setting("Camera/Aoi/H");
        const int width = static_cast<int>(at("Info/Camera/SensorXRes").readInt());
        const int height = static_cast<int>(at("Info/Camera/SensorYRes").readInt());
        const int minW = static_cast<int>(number(w.limitText(ox::ValueIndex::Min)).value_or(16));
        const int minH = static_cast<int>(number(h.limitText(ox::ValueIndex::Min)).value_or(4));
        Window window;
        window.w = std::uniform_int_distribution(minW, std::max(minW, std::min(width, 96)))(m_random) & ~7;
        window.h = std::uniform_int_distribution(minH, std::max(minH, std::min(height, 64)))(m_random) & ~1;
        window.w = std::max(window.w, minW);
        window.h = std::max(window.h, minH);
        window.x = std::uniform_int_distribution(0, width - window.w)(m_random) & ~1;
        window.y = std::uniform_int_distribution(0, height - window.h)(m_random) & ~1;
        // Shrink first, so that no step leaves the sensor.
        w.writeTexts({std::to_string(minW)});
        h.writeTexts({std::to_string(minH)});
        x.writeTexts({std::to_string(window.x)});
        y.writeTexts({std::to_string(window.y)});
        w.writeTexts({std::to_string(window.w)});
        h.writeTexts({std::to_string(window.h)});
        m_window = {static_cast<int>(x.readInt()), static_cast<int>(y.readInt()), static_cast<int>(w.readInt()),
                    static_cast<int>(h.readInt())};
        m_plain = true;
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
        const Component image = at(std::string(DriverPath::Requests) + "/Entry " + std::to_string(number) + "/Image");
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

    void saveAndLoad() {
        const std::string name = "soak-" + m_serial;
        const int saved = call(DriverPath::SaveSettings,
                               {ox::TaggedValue::ofText(name.c_str()), ox::TaggedValue::ofInt(kNativeStorage),
                                ox::TaggedValue::ofInt(kUserScope)});
        if (saved != 0) {
            report(m_serial, "save failed: " + std::to_string(saved));
            ++m_totals.wrong;
            return;
        }
        const int loaded = call(DriverPath::LoadSettings,
                                {ox::TaggedValue::ofText(name.c_str()), ox::TaggedValue::ofInt(kNativeStorage),
                                 ox::TaggedValue::ofInt(kUserScope)});
        if (loaded != 0) {
            report(m_serial, "load failed: " + std::to_string(loaded));
            ++m_totals.wrong;
        }
        if (m_plain) {
            const Window before = m_window;
            const Window after{static_cast<int>(setting("Camera/Aoi/X")->readInt()),
                               static_cast<int>(setting("Camera/Aoi/Y")->readInt()),
                               static_cast<int>(setting("Camera/Aoi/W")->readInt()),
                               static_cast<int>(setting("Camera/Aoi/H")->readInt())};
            if (before.x != after.x || before.y != after.y || before.w != after.w || before.h != after.h) {
                report(m_serial, "a loaded setting differs from the saved one");
                ++m_totals.wrong;
            }
        }
    }

    // Aborts all that is queued: those requests end, but no failure of theirs counts.
    void reset() {
        m_resetting = true;
        abortAll();
        drain();
        m_resetting = false;
    }

    // A reset returns once the device gave up all it held. The requests it aborted go back to the free ones
    // without passing a result queue: each outstanding request that is free again has ended. One asked for with
    // plain settings should have ended by its time-out, and counts as hung.
    void abortAll() {
        call(DriverPath::RequestReset, {ox::TaggedValue::ofInt(0), ox::TaggedValue::ofInt(0)});
        std::vector<int> hung;
        for (auto each = m_outstanding.begin(); each != m_outstanding.end();) {
            const Component request = at(std::string(DriverPath::Requests) + "/Entry " + std::to_string(each->first));
            if (request.find("State")->valueText() != "Idle") {
                ++each;
                continue;
            }
            ++m_totals.excused;
            if (each->second.plain) {
                hung.push_back(each->first);
            }
            each = m_outstanding.erase(each);
        }
        if (!hung.empty()) {
            reportHang(hung.size(), "ended only by a reset");
        }
    }

    void reportHang(std::size_t requests, const std::string& how) {
        dumpHistory();
        report(m_serial, std::to_string(requests) + " requests " + how);
        m_totals.hangs += 1;
        m_totals.lost += requests;
    }

    // Ends every outstanding request; one that never ends is a hang. Settings of the soak's own choice may have a
    // request wait for a trigger without a time-out: a reset ends those.
    void drain() {
        const auto started = Clock::now();
        bool reset = false;
        while (!m_outstanding.empty()) {
            if (!waitOne(true)) {
                if (!reset && Clock::now() - started > kLongestDrain / 3) {
                    m_resetting = true;
                    reset = true;
                    abortAll();
                }
                if (!m_outstanding.empty() && Clock::now() - started > kLongestDrain) {
                    reportHang(m_outstanding.size(), "never ended");
                    m_outstanding.clear();
                }
            }
        }
        m_resetting = false;
    }

    void capture(int frames) {
        int asked = 0;
        const auto lastProgress = Clock::now();
        auto progress = lastProgress;
        while (asked < frames || !m_outstanding.empty()) {
            while (asked < frames) {
                const Mark since = mark();
                const int number = call(DriverPath::RequestSingle, {ox::TaggedValue::ofInt(0)});
                if (number == kNoFreeRequest) {
                    break;
                }
                ++asked;
                if (number < 0) {
                    if (!excused(since)) {
                        report(m_serial, "a request was refused: " + std::to_string(number));
                        ++m_totals.lost;
                    }
                    continue;
                }
                if (!m_outstanding.emplace(number, since).second) {
                    report(m_serial, "request " + std::to_string(number) + " was handed out twice");
                    ++m_totals.wrong;
                }
            }
            if (waitOne(false)) {
                progress = Clock::now();
            } else if (Clock::now() - progress > kLongestDrain) {
                drain();
                return;
            }
        }
    }

    // Waits a little for a request to end and checks it; false when none did.
    bool waitOne(bool draining) {
        const int number =
            call(DriverPath::RequestWaitFor, {ox::TaggedValue::ofInt(kWaitSlice_ms), ox::TaggedValue::ofInt(0)});
        if (number == kRequestWaitTimeout) {
            return false;
        }
        if (number < 0) {
            report(m_serial, "waiting failed: " + std::to_string(number));
            ++m_totals.wrong;
            return false;
        }
        const auto found = m_outstanding.find(number);
        if (found == m_outstanding.end()) {
            report(m_serial, "request " + std::to_string(number) + " ended without being asked for");
            ++m_totals.wrong;
        }
        const Component request = at(std::string(DriverPath::Requests) + "/Entry " + std::to_string(number));
        const int result = static_cast<int>(request.find("Result")->readInt());
        if (found != m_outstanding.end()) {
            const Mark since = found->second;
            m_outstanding.erase(found);
            if (result == kRequestOk) {
                ++m_totals.frames;
                if (m_plain) {
                    ++m_totals.checked;
                    if (!checkImage(request)) {
                        ++m_totals.wrong;
                    }
                }
            } else if (m_disturbed || excused(since) || draining || m_resetting) {
                ++m_totals.excused;
            } else {
                report(m_serial, "a request failed: " + request.find("Result")->valueText());
                ++m_totals.lost;
            }
        }
        call(DriverPath::RequestUnlock, {ox::TaggedValue::ofInt(number)});
        return true;
    }

    // With processing off, the image is the scene's window, sample for sample.
    bool checkImage(const Component& request) {
        const Component image = *request.find("Image");
        const auto field = [&](const char* name) { return image.find(name)->readInt(); };
        const int width = static_cast<int>(field("Width"));
        const int height = static_cast<int>(field("Height"));
        const int pitch = static_cast<int>(field("LinePitch"));
        const auto size = static_cast<std::size_t>(field("Size"));
        const auto* data = static_cast<const std::uint8_t*>(image.find("Data")->readPointer());
        if (width != m_window.w || height != m_window.h || image.find("PixelFormat")->valueText() != "Mono8" ||
            pitch < width || size < static_cast<std::size_t>(pitch) * height || data == nullptr) {
            report(m_serial, "an image of " + std::to_string(width) + "x" + std::to_string(height) + " " +
                                 image.find("PixelFormat")->valueText() + " for a window of " +
                                 std::to_string(m_window.w) + "x" + std::to_string(m_window.h));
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
                const int sx = (m_window.x + x) % kSceneSize;
                const int sy = (m_window.y + y) % kSceneSize;
                const auto expected = static_cast<std::uint8_t>(m_scene.samples[sy * kSceneSize + sx]);
                if (data[static_cast<std::size_t>(y) * pitch + x] != expected) {
                    dumpChangedSettings();
                    report(m_serial, "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                                         std::to_string(data[static_cast<std::size_t>(y) * pitch + x]) + ", not " +
                                         std::to_string(expected) + " in a buffer of " +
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
        report(m_serial, "  window " + std::to_string(m_window.x) + "," + std::to_string(m_window.y) + " " +
                             std::to_string(m_window.w) + "x" + std::to_string(m_window.h));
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
        const auto started = Clock::now();
        const std::uint64_t framesBefore = m_totals.frames;
        const std::uint64_t wrongBefore = m_totals.wrong;
        while (Clock::now() - started < kLongestRecovery) {
            if (m_faultsOn || s_machineFaultsOn) {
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
    bool m_plain = false;
    bool m_resetting = false;
    bool m_dumped = false;
    std::mutex m_historyLock;
    std::vector<std::string> m_history;
    std::map<std::string, std::string> m_openedWith;
    std::atomic<int> m_faultsOn{0};
    std::atomic<std::uint64_t> m_faultEpoch{0};
    std::atomic<bool> m_mustRecover{false};
    static inline std::atomic<int> s_machineFaultsOn{0};
    static inline std::atomic<std::uint64_t> s_machineEpoch{0};
};

// Strikes the disturbed cameras, one fault at a time, until told to stop.
void disturb(std::vector<Rig*> rigs, std::uint64_t seed, const std::atomic<bool>& stop, Totals& totals) {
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
            Rig::beginMachineFault();
            ox::sim::suspend();
            pause(2, 20);
            ox::sim::resume();
            ox::sim::settle();
            Rig::endMachineFault();
            for (Rig* each : rigs) {
                each->beginFault();
                each->endFault(true);
            }
            continue;
        }
        rig.beginFault();
        rig.note("fault " + std::to_string(kind));
        bool replugged = false;
        switch (kind) {
            case 1:
                camera.unplug();
                ox::sim::settle();
                pause(2, 30);
                camera.plug();
                replugged = true;
                break;
            case 2:
                camera.powerCycle();
                replugged = true;
                break;
            case 3:
                camera.setSilent(true);
                pause(5, 100);
                camera.setSilent(false);
                break;
            case 4:
                camera.corruptFooters(std::uniform_int_distribution(1, 3)(random));
                pause(5, 30);
                break;
            default: {
                const ox::sim::FaultKind faultKind =
                    kind % 2 == 0 ? ox::sim::FaultKind::Fail : ox::sim::FaultKind::Short;
                camera.inject({.kind = faultKind,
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

int run(double seconds, std::uint64_t seed) {
    std::printf("seed=%" PRIu64 "\n", seed);
    std::fflush(stdout);
    Totals totals;
    int exitCode = 0;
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
    std::fprintf(stderr, "checked=%" PRIu64 " in-user-buffers=%" PRIu64 " failed-as-expected=%" PRIu64 "\n",
                 totals.checked.load(), totals.userBuffers.load(), totals.excused.load());
    std::printf("frames=%" PRIu64 " faults=%" PRIu64 " lost=%" PRIu64 " wrong=%" PRIu64 " hangs=%" PRIu64 "\n",
                totals.frames.load(), totals.faults.load(), totals.lost.load(), totals.wrong.load(),
                totals.hangs.load());
    if (totals.lost != 0 || totals.wrong != 0 || totals.hangs != 0) {
        exitCode = 1;
    }
    return exitCode;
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
