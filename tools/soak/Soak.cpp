// oxsoak [SECONDS] [SEED]: a long run of the real module with four simulated cameras of different sensors, one
// thread for each, while a further thread unplugs, suspends, power-cycles and spoils the transfers of three of them.
// Each camera's thread also resets with requests in flight and, now and then, streams while a second thread loads
// stored settings; the undisturbed camera's thread now and then has a second thread load stored settings that switch
// it off and on while its requests wait for a trigger without a time-out and another camera streams and loads beside
// it. A failure counts only where neither the soak's own settings nor a fault it struck explain it, and a wait is
// judged by what the settings it chose let the request take.
// Prints its seed first and last "frames=N faults=N lost=N wrong=N hangs=N"; exits non-zero unless the last three
// are 0.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/DriverModule.h"
#include "host/Property.h"
#include "platform/properties/PropTypes.h"
#include "simulator/Simulator.h"
#include "tools/soak/Disturber.h"
#include "tools/soak/Report.h"
#include "tools/soak/Rig.h"
#include "tools/soak/Totals.h"

namespace oxsoak {
namespace {

using namespace std::chrono_literals;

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

// Ends the run when a rig's thread, or one that loads for it, waits in a call of the module's that does not return,
// or the disturber in a fault that does not end: nothing else could. Each one stuck by then is reported, and what the
// others wait in.
void watch(const std::vector<std::unique_ptr<Rig>>& rigs, const std::atomic<bool>& stop, Totals& totals,
           std::uint64_t seed) {
    while (!stop) {
        std::this_thread::sleep_for(1s);
        bool stuck = false;
        if (const std::optional<std::string> fault = Judge::machineFaultStuck(kLongestCall)) {
            report("machine", "hung in " + *fault);
            ++totals.hangs;
            stuck = true;
        }
        for (const auto& rig : rigs) {
            if (const std::optional<std::string> call = rig->stuckIn(kLongestCall)) {
                report(rig->serial(), "hung in " + *call);
                ++totals.hangs;
                stuck = true;
            }
        }
        if (stuck) {
            for (const auto& rig : rigs) {
                if (!rig->stuckIn(kLongestCall)) {
                    if (const std::optional<std::string> call = rig->stuckIn(Clock::duration{0})) {
                        report(rig->serial(), "  waits in " + *call);
                    }
                }
            }
            summarize(totals, seed);
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(1);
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
        // Only the machine's faults touch the undisturbed camera: each request that its switch-offs abort must come
        // back so.
        std::vector<Rig*> neighbours;
        for (auto rig = std::next(rigs.begin()); rig != rigs.end(); ++rig) {
            neighbours.push_back(rig->get());
        }
        rigs.front()->switchOffBeside(neighbours);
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
