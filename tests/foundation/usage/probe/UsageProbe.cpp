#include <memory>
#include <vector>

#include "foundation/UsageInfo.h"

namespace {

struct Counted {
    USAGE_NAMED(Counted, "CBitAlign")
};

std::unique_ptr<Counted> g_kept;

}  // namespace

// The number of records in the library's registry, with one object alive while it is loaded.
extern "C" [[gnu::visibility("default")]] int oxUsageProbeRecords() {
    g_kept = std::make_unique<Counted>();
    std::vector<ox::UsageInfo> all;
    ox::UsageInfo::collectUsage(all, false);
    return ox::UsageInfo::getInstanceCount("CBitAlign") == 1 ? static_cast<int>(all.size()) : -1;
}
