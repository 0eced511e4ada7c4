#include "foundation/UsageInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/DebugPrintf.h"

namespace ox {

namespace usage {

std::uint32_t counts[kCountedClasses.size()] = {};
std::uint32_t sizes[kCountedClasses.size()] = {};

}  // namespace usage

namespace {

constexpr char kNoRegistry[] = "printUsageInfo(): No usage structure allocated!\n";

// Written only while the module loads and unloads, before and after its other threads.
std::vector<UsageInfo>* g_registry = nullptr;

// Enters every counted class at load, in the order of the table, and frees the registry at unload
// so that the module leaves nothing behind.
class StartUpRegistration {
public:
    StartUpRegistration() {
        for (std::size_t slot = 0; slot < kCountedClasses.size(); ++slot) {
            static_cast<void>(
                UsageInfo::registerClass(kCountedClasses[slot].data(), &usage::counts[slot], &usage::sizes[slot]));
        }
    }
    StartUpRegistration(const StartUpRegistration&) = delete;
    StartUpRegistration& operator=(const StartUpRegistration&) = delete;
    ~StartUpRegistration() { UsageInfo::release(); }
};

const StartUpRegistration g_startUpRegistration;

}  // namespace

UsageInfo::registerClass::registerClass(const char* name, std::uint32_t* count, const std::uint32_t* size) {
    addRecord({name, count, size});
}

void UsageInfo::addRecord(const UsageInfo& record) {
    if (g_registry == nullptr) {
        g_registry = std::make_unique<std::vector<UsageInfo>>().release();
    }
    g_registry->push_back(record);
    std::ranges::sort(*g_registry,
                      [](const UsageInfo& a, const UsageInfo& b) { return std::strcmp(a.name, b.name) < 0; });
}

void UsageInfo::collectUsage(std::vector<UsageInfo>& out, bool liveOnly) {
    out.clear();
    if (g_registry == nullptr) {
        return;
    }
    std::ranges::copy_if(*g_registry, std::back_inserter(out),
                         [&](const UsageInfo& record) { return !liveOnly || record.liveCount() > 0; });
}

int UsageInfo::getInstanceCount(const char* name) {
    if (g_registry == nullptr) {
        DebugPrintf(kNoRegistry);
        return -1;
    }
    const auto found =
        std::ranges::find_if(*g_registry, [&](const UsageInfo& record) { return std::strcmp(record.name, name) == 0; });
    return found == g_registry->end() ? -1 : static_cast<int>(found->liveCount());
}

void UsageInfo::release() {
    const std::unique_ptr<std::vector<UsageInfo>> registry(g_registry);
    g_registry = nullptr;
}

void printUsageInfo() {
    if (g_registry == nullptr) {
        DebugPrintf(kNoRegistry);
        return;
    }
    std::string report;
    for (const UsageInfo& record : *g_registry) {
        if (const std::uint32_t live = record.liveCount(); live != 0) {
            report += "Class '" + std::string(record.name) + "'(" + std::to_string(live) + ")\n";
        }
    }
    if (!report.empty()) {
        DebugPrintf("Allocated objects at this moment:\n%s", report.c_str());
    }
}

}  // namespace ox
