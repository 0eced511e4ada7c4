#include "tools/soak/Disturber.h"

#include <chrono>
#include <random>
#include <thread>

namespace oxsoak {

// Each fault explains the results that it may give the requests it touches.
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
            Judge::beginMachineFault("suspend", kAway);
            ox::sim::suspend();
            pause(2, 20);
            ox::sim::resume();
            ox::sim::settle();
            Judge::endMachineFault();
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

}  // namespace oxsoak
