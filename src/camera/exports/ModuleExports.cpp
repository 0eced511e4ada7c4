// The six exported functions. Every failure inside is an Eox; here it is logged and becomes its code.
#include "camera/exports/DriverExports.h"

#include <cstring>
#include <memory>

#include "camera/exports/DiagnosticList.h"
#include "camera/exports/DriverInstance.h"
#include "camera/exports/ModuleState.h"
#include "device/DeviceKestrel.h"
#include "driverbase/Driver.h"
#include "foundation/LogMsgWriter.h"
#include "platform/os/ModuleVersion.h"

OX_MODULE_VERSION(1, 0, 0, 0);

namespace ox {

// Built on the first call; the exports, the diagnostic method and the enumerator's services all
// work on this one object.
ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

namespace {

const std::string kFamily = DeviceKestrel::FamilyName();

// The prefix uses up the first two arguments, the export's name and the family, so `arguments`
// must match the conversions of `format` alone. "Device not found (0x%x)!" logged by DriverInit
// becomes "DriverInit(%s): Device not found (0x%x)!" with the family in the brackets.
template <class... Args>
void logError(const char* exportName, const char* format, Args... arguments) {
    const std::string prefixed = std::string("%s(%s): ") + format;
    globalLogWriter().writeError(prefixed.c_str(), exportName, kFamily.c_str(), arguments...);
}

void logException(const char* exportName, const Eox& error) {
    logError(exportName, "Exception: %s(%d)\n", error.getErrorString().c_str(), error.getErrorCode());
}

// The device whose list `deviceList` is; null when the enumerator knows no such device.
DeviceBase* findDevice(const ModuleState& state, CompHandle deviceList) {
    // `state.enumerator` is used below without a test, so callers must have checked that it
    // exists.
    const CCompAccess list(deviceList);
    if (!list.compIsValid()) {
        return nullptr;
    }
    return state.enumerator->deviceOfList(list.hObj());
}

// The root is ruled out as well as handles that are no list. An Eox from the property library
// counts as "no", so DriverEnum can call this outside its try block.
bool isListOfItsOwn(CCompAccess list) {
    try {
        return list.hObj() != kRootHandle && list.compIsValid() && list.isList();
    } catch (const Eox&) {
        return false;
    }
}

// The framework reads and writes only the low half of a record's value.
void setLow32(DriverParamRecord& record, std::uint32_t value) {
    // Copies four bytes to the start of the value, which is its low half on a little-endian
    // processor. The upper half keeps what the caller had there: 0xFFFFFFFF00000005 set to 1
    // becomes 0xFFFFFFFF00000001.
    std::memcpy(&record.value, &value, sizeof value);
}

}  // namespace

}  // namespace ox

using namespace ox;

extern "C" {

[[gnu::visibility("default")]] int DriverEnum(std::uint32_t parentList) {
    constexpr const char* kExport = "DriverEnum";
    ModuleState& state = moduleState();
    // The setup runs only while there is no enumerator. Later calls skip it, ignore `parentList`
    // and just search for cameras again under the first parent.
    if (!state.enumerator) {
        // Device lists at the library's root would mix with every other list there, and would be left behind.
        const CCompAccess parent(parentList);
        if (!isListOfItsOwn(parent)) {
            logError(kExport, "ERROR!!! Invalid parent list 0x%08x: the device lists need a list of their own.\n",
                     parentList);
            // The return value is a number of cameras, so a failure looks like "none found" to the
            // host; the reason is only in the log.
            return 0;
        }
        try {
            state.enumerator = std::make_unique<KestrelEnumerator>(parent, &globalLogWriter(), enumeratorServices());
            // Cameras plugged in or out later show up in the device lists without another call.
            state.enumerator->setAutomaticReenumeration(true);
            createDiagnosticList(state);
            state.enumerator->RegisterLibWideFeatures(&globalLogWriter());
        } catch (const Eox& error) {
            logError(kExport, "ERROR!!! Failed to create KestrelEnumerator object(%s/%d).\n",
                     error.getErrorString().c_str(), error.getErrorCode());
            return 0;
        }
    }
    return state.enumerator->EnumUSBDevices();
}

[[gnu::visibility("default")]] int DriverEnumClose() {
    ModuleState& state = moduleState();
    // The device objects and their lists go first, then the diagnostic list. Without an enumerator
    // the reset does nothing, so a repeated call does no harm, and a later DriverEnum sets
    // everything up again.
    state.enumerator.reset();
    try {
        deleteDiagnosticList(state);
    } catch (const Eox& error) {
        logException("DriverEnumClose", error);
        // When compDelete throws, deleteDiagnosticList does not get to its own reset. Dropping the
        // handle here keeps a later close from trying the same list again.
        state.diagnosticList = CCompAccess();
    }
    return Result::Ok;
}

[[gnu::visibility("default")]] int DriverInit(std::uint32_t deviceList, std::uint32_t* driver) {
    constexpr const char* kExport = "DriverInit";
    ModuleState& state = moduleState();
    // `*driver` is written only once an instance is open; on each error return it keeps the
    // caller's value, so the host has to look at the result first.
    if (driver == nullptr) {
        logError(kExport, "Invalid parameter: no place for the driver handle!\n");
        return Result::InvalidInput;
    }
    if (!state.enumerator || deviceList == kInvalidHandle) {
        logError(kExport, "This device driver library has not been initialised so far or got no device (0x%x)!\n",
                 deviceList);
        return Result::NotInitialised;
    }
    try {
        DeviceBase* device = findDevice(state, deviceList);
        if (device == nullptr) {
            logError(kExport, "Device not found (0x%x)!\n", deviceList);
            return Result::NotInitialised;
        }
        *driver = openDriverInstance(*device);
        return Result::Ok;
    } catch (const Eox& error) {
        logException(kExport, error);
        return error.getErrorCode();
    }
}

// Answers Ok even when the deletion throws an Eox; the host learns of it only from the log.
[[gnu::visibility("default")]] int DriverClose(std::uint32_t driver) {
    try {
        DriverDeleteInstance(CCompAccess(driver));
    } catch (const Eox& error) {
        logException("DriverClose", error);
    }
    return Result::Ok;
}

[[gnu::visibility("default")]] int DriverGetParam(std::uint32_t, int id, const DriverParamRecord* input,
                                                  std::size_t inputSize, DriverParamRecord* output,
                                                  std::size_t outputSize) {
    constexpr const char* kExport = "DriverGetParam";
    // Unknown ids are turned down before the pointers are looked at, and without a log entry.
    if (id != DriverParam::DevicePresent) {
        return Result::UnsupportedParameter;
    }
    if (input == nullptr || inputSize == 0 || output == nullptr || outputSize == 0) {
        logError(kExport, "Invalid parameter: %p %zu %p %zu for parameter %d!\n", static_cast<const void*>(input),
                 inputSize, static_cast<void*>(output), outputSize, id);
        return Result::InvalidInput;
    }
    try {
        // The answer is preset to the integer 0, "not present", before the input is examined, so
        // each return from here on leaves a complete output record.
        output->type = DriverParamType::Integer;
        setLow32(*output, 0);
        if (input->type != DriverParamType::Component) {
            logError(kExport, "Invalid input parameter type: got: %d expected: %d for parameter %d!\n", input->type,
                     DriverParamType::Component, id);
            return Result::InvalidInput;
        }
        const ModuleState& state = moduleState();
        if (!state.enumerator) {
            logError(kExport, "This device driver library has not been initialised so far!\n");
            return Result::NotInitialised;
        }
        const auto deviceList = static_cast<CompHandle>(input->value);
        // The cast of a null pointer is null again, so an unknown list and a device of another
        // class both end in the same error.
        auto* device = dynamic_cast<DeviceKestrel*>(findDevice(state, deviceList));
        if (device == nullptr) {
            logError(kExport, "Device not found (0x%x) during processing of parameter %d!\n", deviceList, id);
            return Result::NotInitialised;
        }
        // Every other state leaves the preset 0 and still counts as a successful query.
        if (device->GetDeviceListHandle().child(DeviceEntry::State).propReadI<DeviceState>() == DeviceState::Present) {
            setLow32(*output, 1);
        }
        return Result::Ok;
    } catch (const Eox& error) {
        logException(kExport, error);
        return error.getErrorCode();
    }
}

[[gnu::visibility("default")]] int DriverSetParam(std::uint32_t, int id, const DriverParamRecord* input,
                                                  std::size_t inputSize) {
    // Here the pointer is tested before the id, so a null input gives MissingParameter even for an
    // unknown id.
    if (input == nullptr) {
        return Result::MissingParameter;
    }
    if (id != DriverParam::LibWideParent) {
        return Result::UnsupportedParameter;
    }
    if (inputSize == 0 || input->type != DriverParamType::Component) {
        return Result::InvalidInput;
    }
    // Needs no enumerator, so it works before DriverEnum. The handle is stored without a check
    // that it names an existing list.
    moduleState().libWideParent = CCompAccess(static_cast<CompHandle>(input->value));
    return Result::Ok;
}

}  // extern "C"
