/*
 * Fills the table of functions through which the enumerator reaches the processor setup, the
 * sensor's FPGA dictionary and the module state without including them itself.
 */
#include "cam_drv_ox/cmos/SensorMT9V033.h"
#include "camera/exports/ModuleState.h"
#include "foundation/CpuSpecificProcessing.h"

namespace ox {

EnumeratorServices enumeratorServices() {
    EnumeratorServices services;
    services.initCpuSpecificProcessing = [](int requested, std::uint32_t* type, std::ostream* messages) {
        return InitCpuSpecificProcessing(requested, type, messages);
    };
    services.cpuTypeToString = [](std::uint32_t type) { return std::string(CpuTypeToString(type)); };
    // Only the CMOS boards of the MT9V033 family offer further FPGA files.
    services.fpgaFileChoices = [] {
        const SensorDictionary choices = CSensorMT9V033::GetFPGAFileDictionary();
        return TranslationDict(choices.begin(), choices.end());
    };
    // Looked up at each call, not copied here, so a parent set by a later DriverSetParam is seen
    // too.
    services.libWideParentList = [] { return moduleState().libWideParent; };
    return services;
}

}  // namespace ox
