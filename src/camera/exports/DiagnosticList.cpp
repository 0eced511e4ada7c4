/*
 * Publishes the numbers of live objects as text in the property tree. Creating the list keeps its
 * handles in the module state; the update method is registered without a context and goes back to
 * that same state to fill the string vector. Deleting sets the list handle back to the root, which
 * stands for no list.
 */
#include "camera/exports/DiagnosticList.h"

#include <string>
#include <vector>

#include "device/DeviceKestrel.h"
#include "foundation/ListBuilder.h"
#include "foundation/UsageInfo.h"

namespace ox {

namespace {

constexpr std::uint32_t kDiagnosticListFlags = 0x83;
constexpr std::uint32_t kObservedObjectsFlags = 0x41;

std::intptr_t usageReportCallback(CompHandle, CompHandle, const TaggedValue*, std::size_t, TaggedValue*, std::size_t) {
    try {
        return updateUsageReport(moduleState());
    } catch (const Eox& error) {
        return error.getErrorCode();
    }
}

}  // namespace

void createDiagnosticList(ModuleState& state) {
    const ListBuilder list(CCompAccess().listRegister("DebugInfo" + DeviceKestrel::FamilyName() + "Module", 0,
                                                      kDiagnosticListFlags, kAnyIndex));
    state.diagnosticList = list;
    state.observedObjects =
        list.propRegister("ObservedObjects", ValueType::String, kObservedObjectsFlags, 1, {}, kAnyIndex);
    list.addMethod(kAnyIndex, "Update@v", Handler{&usageReportCallback, nullptr}, CompFlag::Read);
}

void deleteDiagnosticList(ModuleState& state) {
    // A default handle is the root, so a call without a list, or a second call, must not reach
    // compDelete.
    if (state.diagnosticList.compIsValid() && state.diagnosticList.hObj() != kRootHandle) {
        state.diagnosticList.compDelete();
    }
    state.diagnosticList = CCompAccess();
}

int updateUsageReport(const ModuleState& state) {
    std::vector<UsageInfo> records;
    UsageInfo::collectUsage(records, false);
    std::vector<std::string> texts;
    texts.reserve(records.size());
    for (const UsageInfo& record : records) {
        // Two live objects of a 64-byte class "CFoo" give "CFoo: 2 allocated, each 64 bytes
        // large".
        texts.push_back(std::string(record.name) + ": " + std::to_string(record.liveCount()) + " allocated, each " +
                        std::to_string(*record.size) + " bytes large");
    }
    // Resized even for no records, so that lines of an earlier report do not remain.
    state.observedObjects.setValCount(texts.size());
    if (!texts.empty()) {
        state.observedObjects.propWriteStrings(texts);
    }
    return Result::Ok;
}

}  // namespace ox
