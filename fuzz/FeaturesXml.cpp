// The switches file: whatever it holds becomes a list of its own, or nothing, and reads back.
#include "fuzz/FuzzSupport.h"
#include "fuzz/PropertyText.h"

using namespace ox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFile("features.xml", data, size);
    try {
        const CCompAccess imported = CCompAccess().compCreate116(path, CCompAccess::kImportFlags, 0);
        if (imported.compIsValid()) {
            fuzz::describe(imported);
            phDeleteComponent(imported.hObj());
        }
    } catch (const Eox&) {
    }
    return 0;
}
