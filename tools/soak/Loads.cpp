// The rig's stored settings: saved and loaded again, and loaded by a second thread while the camera streams, also
// beside another camera's disturbance.
#include "tools/soak/Rig.h"

#include <thread>

#include "host/DriverPaths.h"

namespace oxsoak {
namespace {

namespace DriverPath = oxsphere::DriverPath;

constexpr std::uint32_t kNativeStorage = 0x1;
constexpr std::uint32_t kUserScope = 1;

}  // namespace

// Saves or loads, as `method` is, the current setting under `name`; any thread may call it.
int Rig::storeSettings(const Component& method, const std::string& name) {
    std::vector<ox::TaggedValue> parameters{ox::TaggedValue::ofText(name.c_str()),
                                            ox::TaggedValue::ofInt(kNativeStorage), ox::TaggedValue::ofInt(kUserScope)};
    return method.call(parameters);
}

void Rig::saveAndLoad() {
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
    if (m_plain && m_setting.window() != m_window) {
        report(m_serial, "a loaded setting differs from the saved one");
        ++m_totals.wrong;
    }
}

// Streams, a few requests in flight, while a second thread loads two stored settings of different windows in
// turn. Each request is prepared from the one or the other: its image is that of one of the two windows.
void Rig::streamWhileLoading(Invitation* beside) {
    if (!m_plain) {
        return;
    }
    const Window first = m_window;
    const std::string names[] = {"soak-" + m_serial + "-first", "soak-" + m_serial + "-second"};
    const Component save = at(DriverPath::SaveSettings);
    const Component load = at(DriverPath::LoadSettings);
    const int savedFirst = timed(DriverPath::SaveSettings, [&] { return storeSettings(save, names[0]); });
    const Window second = m_setting.apply(m_setting.choose(m_laterRandom));
    // The images are told apart by their size.
    if (savedFirst != 0 || (second.w == first.w && second.h == first.h)) {
        m_window = m_setting.apply(first);
        if (savedFirst != 0) {
            report(m_serial, "save failed: " + std::to_string(savedFirst));
            ++m_totals.wrong;
        }
        return;
    }
    if (const int saved = timed(DriverPath::SaveSettings, [&] { return storeSettings(save, names[1]); }); saved != 0) {
        report(m_serial, "save failed: " + std::to_string(saved));
        ++m_totals.wrong;
        m_window = m_setting.apply(first);
        return;
    }
    note("stream while loading");
    std::atomic<bool> loaded{false};
    std::vector<int> failures;
    int loads = 0;
    std::thread loader([&] {
        const oxsphere::LibraryScope scope;
        // In pairs, so that the second is loaded last.
        while (loads < kStreamLoads || (beside != nullptr && !beside->over())) {
            for (const std::string& name : names) {
                if (const int code =
                        timed(m_loaderCalls, DriverPath::LoadSettings, [&] { return storeSettings(load, name); });
                    code != 0) {
                    failures.push_back(code);
                }
                ++loads;
            }
        }
        loaded = true;
    });
    m_window = second;
    m_otherWindow = first;
    if (beside != nullptr) {
        beside->join();
    }
    try {
        capture(std::numeric_limits<int>::max(), kStreamInFlight, &loaded);
    } catch (...) {
        loader.join();
        throw;
    }
    loader.join();
    m_otherWindow.reset();
    if (failures.empty() && m_setting.window() != second) {
        report(m_serial, "the window loaded last differs from the one saved: " + text(m_setting.window()) + " for " +
                             text(second) + ", after " + text(first));
        ++m_totals.wrong;
    }
    ++m_totals.streams;
    m_totals.loads += loads - failures.size();
    for (const int code : failures) {
        report(m_serial, "a stored setting could not be loaded while the camera streamed: " + refusal(code));
        ++m_totals.wrong;
    }
    m_window = m_setting.apply(first);
}

// Beside another camera's disturbance, with plain settings of its own.
void Rig::streamBeside() {
    note("beside another camera's switch-off");
    if (!m_plain) {
        makePlain(m_laterRandom);
    }
    try {
        streamWhileLoading(&m_invitation);
    } catch (...) {
        m_invitation.close();
        throw;
    }
    m_invitation.close();
}

}  // namespace oxsoak
