// The rig's requests: asking for them, waiting for them to end, judging each as it ends, and the resets that abort
// them.
#include "tools/soak/Rig.h"

#include <set>

#include "host/DriverPaths.h"

namespace oxsoak {
namespace {

namespace DriverPath = oxsphere::DriverPath;

constexpr int kRequestOk = 0;
constexpr int kNoFreeRequest = -2118;
constexpr int kRequestWaitTimeout = -2119;
// A wait for a result that the end of a clear of the request queues woke: a reset of the soak's own explains it.
constexpr int kWaitEndedByClear = -2135;

}  // namespace

// Aborts all that is queued, with a few requests in flight: the reset frees them.
void Rig::reset() {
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
void Rig::abortAll() {
    call(DriverPath::RequestReset, {ox::TaggedValue::ofInt(0), ox::TaggedValue::ofInt(0)});
    m_clearMayBeOpen = true;
    forgetFreed();
}

// While a clear of the soak's own may go on, an outstanding request that is free again was ended by it.
// Otherwise nothing frees a request that the soak has not unlocked.
void Rig::forgetFreed() {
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
void Rig::clearIsOver() {
    if (m_clearMayBeOpen) {
        forgetFreed();
        m_clearMayBeOpen = false;
    }
}

void Rig::reportHang(std::size_t requests, const std::string& how) {
    m_history.dump(m_serial);
    report(m_serial, std::to_string(requests) + " requests " + how);
    m_totals.hangs += 1;
    m_totals.lost += requests;
}

// Ends every outstanding request. Once all of them should have ended, those that plain settings should have
// ended by their time-out are hung; a reset then ends the rest, which their settings may have let wait without
// end. One that not even the reset ends is hung as well.
void Rig::drain() {
    Clock::duration started = m_judge.quietTime();
    Clock::duration limit = drainLimit(m_outstanding);
    bool reset = false;
    std::set<int> late;
    while (!m_outstanding.empty()) {
        if (waitOne()) {
            continue;
        }
        forgetFreed();
        if (m_outstanding.empty() || !m_judge.overdue(started, limit)) {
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
            limit = abortLimit(m_outstanding);
            abortAll();
            started = m_judge.quietTime();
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
void Rig::capture(int frames, std::size_t inFlight, const std::atomic<bool>* enough) {
    takeAllowance();
    int asked = 0;
    const auto asking = [&] { return asked < frames && (enough == nullptr || !*enough); };
    Clock::duration progress = m_judge.quietTime();
    while (asking() || !m_outstanding.empty()) {
        while (asking() && m_outstanding.size() < inFlight && ask()) {
            ++asked;
        }
        if (waitOne()) {
            progress = m_judge.quietTime();
            continue;
        }
        if (m_clearMayBeOpen) {
            forgetFreed();
        }
        if (!m_outstanding.empty() && m_judge.overdue(progress, requestLimit(m_outstanding))) {
            drain();
            return;
        }
    }
}

// Asks for an image with the settings in use; false when no request is free.
bool Rig::ask() {
    const Mark since = m_judge.mark(m_plain, m_allowance, m_switchedOff);
    const int number = call(DriverPath::RequestSingle, {ox::TaggedValue::ofInt(0)});
    if (number == kNoFreeRequest) {
        return false;
    }
    if (number < 0) {
        if (!m_judge.excused(since)) {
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
bool Rig::waitOne() {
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
        m_judge.settle(since);
        if (since.switchedOff) {
            judgeSwitchedOff(since, ended);
        } else if (result == kRequestOk) {
            ++m_totals.frames;
            if (since.plain) {
                ++m_totals.checked;
                if (checkImage(ended)) {
                    ++m_rightFrames;
                } else {
                    ++m_totals.wrong;
                }
            }
        } else if (m_judge.explained(since, result)) {
            ++m_totals.excused;
        } else {
            dumpChangedSettings();
            const std::string faults = m_judge.faultNames(since);
            report(m_serial, "a request asked at " + runTime(since.at) +
                                 " failed: " + ended.find("Result")->valueText() + ", " +
                                 (faults.empty() ? "with no fault touching it" : "touched only by: " + faults));
            ++m_totals.lost;
        }
    }
    call(DriverPath::RequestUnlock, {ox::TaggedValue::ofInt(number)});
    return true;
}

// A request that waited for a trigger that never comes has been aborted by the switch-off, unless a fault explains
// another failure; an image would have been taken while the camera was off.
void Rig::judgeSwitchedOff(const Mark& since, const Component& ended) {
    const int result = static_cast<int>(ended.find("Result")->readInt());
    if (m_judge.explainedBySwitchOff(since, result)) {
        ++m_totals.excused;
        return;
    }
    dumpChangedSettings();
    const std::string asked =
        "a request asked at " + runTime(since.at) + " to wait for a trigger, before a load switched the camera off, ";
    if (result == kRequestOk) {
        report(m_serial, asked + "came back with an image");
        ++m_totals.wrong;
        return;
    }
    const std::string faults = m_judge.faultNames(since);
    report(m_serial, asked + "failed: " + ended.find("Result")->valueText() + ", not aborted, " +
                         (faults.empty() ? "with no fault touching it" : "touched only by: " + faults));
    ++m_totals.lost;
}

// With processing off, the image is the scene's window, sample for sample; while two settings take turns, the
// window of either, told apart by its size.
bool Rig::checkImage(const Component& request) {
    const Component image = *request.find("Image");
    const auto field = [&](const char* name) { return image.find(name)->readInt(); };
    const int width = static_cast<int>(field("Width"));
    const int height = static_cast<int>(field("Height"));
    const int pitch = static_cast<int>(field("LinePitch"));
    const auto size = static_cast<std::size_t>(field("Size"));
    const auto* data = static_cast<const std::uint8_t*>(image.find("Data")->readPointer());
    const Window window =
        m_otherWindow && width == m_otherWindow->w && height == m_otherWindow->h ? *m_otherWindow : m_window;
    if (width != window.w || height != window.h || image.find("PixelFormat")->valueText() != "Mono8" || pitch < width ||
        size < static_cast<std::size_t>(pitch) * height || data == nullptr) {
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

// Names the settings that differ from those the camera was opened with, once, to show what spoilt an image.
void Rig::dumpChangedSettings() {
    if (m_dumped) {
        return;
    }
    m_dumped = true;
    m_history.dump(m_serial);
    report(m_serial, "  window " + text(m_window));
    const auto now = m_setting.texts();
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

}  // namespace oxsoak
