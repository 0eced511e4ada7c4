/*
 * Runs one simulated camera through its driver: opens it, takes weighted random steps until told
 * to stop, then drains and closes it. `init`, `close` and whatever goes through `call` are timed,
 * which leaves a name and a start for `stuckIn` to read from the watchdog's thread. `m_plain` and
 * `m_window` together say what an image must show, so steps that need a checkable image make the
 * settings plain first. Closing drops what belonged to the old handle, and the next opening starts
 * as not plain.
 */
#include "tools/soak/Rig.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "host/DriverPaths.h"
#include "host/HostError.h"
#include "platform/properties/PropHandling.h"

namespace oxsoak {
namespace {

namespace DriverPath = oxsphere::DriverPath;

constexpr std::size_t kUserBufferSize = 1 << 20;  // more than a plain window needs
constexpr std::size_t kMostUserBuffers = 16;

}  // namespace

// The camera's configuration reads `m_serial`, not the parameter, which has been moved from by
// then; `m_serial` must therefore stay declared before `m_camera`. The inverted seed gives the
// later disturbances a sequence of their own that is still repeatable.
Rig::Rig(oxsphere::DriverModule& module, Component devices, std::uint16_t type, std::string serial, bool disturbed,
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
            // A ramp that wraps at 256, rising by 7 to the right and 13 downwards, so that a
            // shifted window shows. For type 0, the sample at x=60, y=60 is 420 + 780 = 1200, kept
            // as 176.
            m_scene.samples.push_back(static_cast<std::uint16_t>((x * 7 + y * 13 + type) & 0xFF));
        }
    }
    m_camera->setScene(m_scene);
}

void Rig::endFault(bool replugged) {
    // Set before the judge hears of the end: `step` recovers once no fault is on, and must find
    // the flag by then.
    if (replugged) {
        m_mustRecover = true;
    }
    m_judge.endFault();
}

// Joins what is stuck into one text, such as "A for 40 s, and in B for 35 s"; empty when nothing
// is.
std::optional<std::string> Rig::stuckIn(Clock::duration limit) const {
    std::optional<std::string> all;
    for (const std::optional<std::string>& stuck :
         {stuckIn(m_calls, limit), stuckIn(m_loaderCalls, limit), m_judge.faultStuck(limit)}) {
        if (stuck) {
            all = all ? *all + ", and in " + *stuck : *stuck;
        }
    }
    return all;
}

std::optional<std::string> Rig::stuckIn(const CallWatch& watch, Clock::duration limit) const {
    // The name is read before the start, the reverse of the order in which `timed` writes them. A
    // name is thus never paired with the start of an earlier call, which would make the wait look
    // too long.
    const char* call = watch.call;
    const Clock::duration waited = m_judge.quietTime() - Clock::duration(watch.since);
    // With a limit of 30 s and a longest delay of 5 s, a call counts as stuck only after more than
    // 35 s.
    if (call == nullptr || waited <= limit + Clock::duration(m_longestReprogramming)) {
        return std::nullopt;
    }
    return std::string(call) + " for " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waited).count()) + " s";
}

void Rig::run(const std::atomic<bool>& stop) {
    // A neighbour streams beside this camera only as long as it needs to, and this one takes no invitation once
    // it has stopped.
    const auto done = [this] {
        if (m_invited != nullptr) {
            m_invited->m_invitation.end();
        }
        m_invitation.refuse();
    };
    try {
        if (open()) {
            while (!stop) {
                step();
            }
            close();
        }
    } catch (...) {
        // `step` throws when the camera cannot be reopened; the invitations must be settled then
        // too, since a neighbour may be streaming until this rig is done.
        done();
        throw;
    }
    done();
}

// Methods are looked up once for each opening: a frame takes several calls.
int Rig::call(const std::string& path, std::vector<ox::TaggedValue> parameters) {
    auto found = m_methods.find(path);
    if (found == m_methods.end()) {
        found = m_methods.emplace(path, at(path)).first;
    }
    return timed(found->first.c_str(), [&] { return found->second.call(parameters); });
}

Component Rig::request(int number) const {
    return at(std::string(DriverPath::Requests) + "/Entry " + std::to_string(number));
}

bool Rig::open() {
    // A camera that is struck may be away for a while; then it must come back.
    const Clock::duration started = m_judge.quietTime();
    std::uint32_t handle = ox::kInvalidHandle;
    for (;;) {
        // Marked before the attempt, so that a fault striking during it earns another try even
        // past the limit. The -1 below stands for a camera missing from the device list.
        const Mark since = m_judge.mark(m_plain, m_allowance);
        ox::sim::settle();
        const std::optional<Component> device = m_devices.find(m_serial);
        const int code = device ? timed("DriverInit", [&] { return m_module.init(device->handle(), &handle); }) : -1;
        if (code == 0) {
            break;
        }
        if (!m_judge.struck(since) && m_judge.overdue(started, kLongestRecovery)) {
            report(m_serial, "cannot open: " + std::to_string(code));
            ++m_totals.lost;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSlice_ms));
    }
    m_driver = Component(handle);
    m_handle = handle;
    m_setting.open(m_driver);
    // `m_window` does not describe a fresh opening, so its images are not compared until
    // `makePlain` has run.
    m_plain = false;
    // Kept from the first opening on; `dumpChangedSettings` compares with it even after
    // reopenings.
    if (m_openedWith.empty()) {
        m_openedWith = m_setting.texts();
    }
    return true;
}

void Rig::close() {
    // Outstanding requests end before the driver goes; their numbers would mean nothing to the
    // next opening.
    drain();
    if (timed("DriverClose", [this] { return m_module.close(m_handle); }) != 0) {
        report(m_serial, "close failed");
        ++m_totals.wrong;
    }
    m_handle = ox::kInvalidHandle;
    // Freed after the close, because requests of the driver may point into them until then.
    m_buffers.clear();
    // These were looked up under the closed handle; `call` finds them anew after the next opening.
    m_methods.clear();
    m_setting.close();
    m_clearMayBeOpen = false;
}

void Rig::step() {
    if (m_invitation.take()) {
        streamBeside();
    }
    // About one step in 50, on top of the step chosen below; it returns at once unless the
    // settings are plain.
    if (std::bernoulli_distribution(kStreamShare)(m_laterRandom)) {
        streamWhileLoading();
    }
    if (m_invited != nullptr) {
        // Once the neighbour has joined or declined.
        if (m_invited->m_invitation.answer().has_value() || Clock::now() - m_invitedAt > kLongestJoin) {
            switchOffWhileLoading();
        }
    } else if (!m_neighbours.empty() && std::bernoulli_distribution(kSwitchShare)(m_laterRandom)) {
        inviteNeighbour();
    }
    // Of 100 steps, about 60 capture plainly, 15 with random settings, 7 make plain, 3 lend a
    // buffer, 3 save and load, 7 reset and 5 reopen. A due recovery takes the chosen step's place,
    // but not while a fault is on.
    const int choice = std::uniform_int_distribution(0, 99)(m_random);
    note("step " + std::to_string(choice) + (m_plain ? " plain" : " random"));
    if (m_mustRecover && !m_judge.faultOn()) {
        recover();
    } else if (choice < 60) {
        if (!m_plain) {
            makePlain();
        }
        capture(std::uniform_int_distribution(1, 64)(m_random));
    } else if (choice < 75) {
        if (m_setting.randomize(std::uniform_int_distribution(1, 6)(m_random), m_random, m_history)) {
            // `ask` marks requests with this flag, so those asked from here on are not checked
            // pixel by pixel.
            m_plain = false;
        }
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

// Called before requests are asked for, as `ask` puts the allowance into their marks. The longest
// delay only grows, and it is read and stored in two steps, so a single thread may update it.
void Rig::takeAllowance() {
    m_allowance = m_setting.allowance();
    if (m_allowance.reprogramming.count() > 0) {
        ++m_totals.slowReprogramming;
        m_longestReprogramming = std::max<Clock::rep>(
            m_longestReprogramming, std::chrono::duration_cast<Clock::duration>(m_allowance.reprogramming).count());
    }
}

void Rig::makePlain(std::mt19937_64& random) {
    m_setting.makePlain(m_serial);
    // `m_window` takes what `apply` answers, not what was chosen: images are judged by it.
    m_window = m_setting.apply(m_setting.choose(random));
    m_plain = true;
}

// Gives one request a buffer of the soak's own; its images must land there.
void Rig::lendBuffer() {
    if (m_buffers.size() >= kMostUserBuffers) {
        return;
    }
    const int count = static_cast<int>(at(DriverPath::RequestCount).readInt());
    // The lower bound keeps the range valid: a count of 0 gives 0 to 0, not 0 to -1.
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
        ox::phWriteValuesAsApplication(image.find("Data")->handle(), &dataValue, 0, ox::WriteMode::Values, nullptr, 0),
        ox::phWriteValuesAsApplication(image.find("Size")->handle(), &sizeValue, 0, ox::WriteMode::Values, nullptr, 0),
    };
    // Unlocked even if a write was refused, or the request would stay taken.
    const int unlocked = call(DriverPath::RequestUnlock, {ox::TaggedValue::ofInt(number)});
    if (std::ranges::any_of(written, [](int code) { return code != 0; }) || unlocked != 0) {
        report(m_serial, "request " + std::to_string(number) + " refuses a user buffer: " + std::to_string(written[0]) +
                             " " + std::to_string(written[1]) + " " + std::to_string(written[2]) + " " +
                             std::to_string(unlocked));
        ++m_totals.wrong;
    }
    // Kept even after a refusal, since the address may have been written already. Moving the owner
    // leaves the bytes where they are.
    m_buffers.push_back(std::move(buffer));
}

// True for an address inside any lent buffer, its end excluded; it does not tell which request the
// buffer was lent to.
bool Rig::isLent(const void* address) const {
    return std::ranges::any_of(m_buffers, [&](const auto& buffer) {
        const auto* byte = static_cast<const std::uint8_t*>(address);
        return byte >= buffer->data() && byte < buffer->data() + buffer->size();
    });
}

// After a replug, the same handle captures again with the settings it had.
void Rig::recover() {
    // Cleared first, so that a replug during the recovery sets it again and is not lost.
    m_mustRecover = false;
    drain();
    if (!m_plain) {
        makePlain();
    }
    proveCapturing("being plugged in again");
}

// With plain settings.
void Rig::proveCapturing(const std::string& what) {
    const Clock::duration started = m_judge.quietTime();
    // This count grows only when `waitOne` has found an image right, so an image with wrong pixels
    // proves nothing.
    const std::uint64_t rightBefore = m_rightFrames;
    while (!m_judge.overdue(started, kLongestRecovery)) {
        if (m_judge.faultOn()) {
            m_mustRecover = true;  // struck again; try once it is over
            return;
        }
        capture(1);
        if (m_rightFrames > rightBefore) {
            return;
        }
    }
    report(m_serial, "captures nothing after " + what);
    ++m_totals.lost;
}

}  // namespace oxsoak
