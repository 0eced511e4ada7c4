// The enumerators own the module's device objects: one per camera ever found, from the first enumeration
// until the enumerator is deleted. The camera enumerator walks both kinds of kernel driver and creates or
// refreshes one camera device object per camera.
//
// The host's thread enumerates, and once automatic re-enumeration is on, so do the enumeration objects'
// window threads after a device arrives or goes; one lock keeps those runs apart.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/CompAccess.h"
#include "foundation/UsageInfo.h"

namespace ox {

class COxUsbEnumDevice;
class DeviceBase;
class LogMsgWriter;
struct FoundDevice;

// What the enumerators are handed by the module that wires them, so that they need not know it.
struct EnumeratorServices {
    // Chooses the imaging primitives' code for this processor; see foundation/CpuSpecificProcessing.h.
    std::function<bool(int requested, std::uint32_t* type, std::ostream* messages)> initCpuSpecificProcessing;
    std::function<std::string(std::uint32_t type)> cpuTypeToString;
    // The FPGA files that some sensor boards may choose from, as (name, selector value).
    std::function<TranslationDict()> fpgaFileChoices;
    // The list in which library-wide features go; invalid while the module has none.
    std::function<CCompAccess()> libWideParentList;
};

class DeviceEnumerator {
public:
    DeviceEnumerator(CCompAccess parentList, LogMsgWriter* log, EnumeratorServices services);
    virtual ~DeviceEnumerator();
    DeviceEnumerator(const DeviceEnumerator&) = delete;
    DeviceEnumerator& operator=(const DeviceEnumerator&) = delete;

    // The number of devices found.
    virtual int enumerate() = 0;
    // 0, or Result::NoLibWideFeatures when the module has no library-wide list.
    virtual int RegisterLibWideFeatures(LogMsgWriter* log);

    CCompAccess callbacksList() const { return m_callbacks; }
    // Null when no device of that serial number has been found.
    DeviceBase* device(const std::string& serial) const;
    // The device whose information list this is; null for any other handle.
    DeviceBase* deviceOfList(CompHandle deviceList) const;

protected:
    // The device objects; deleting one deletes its lists.
    std::map<std::string, std::unique_ptr<DeviceBase>> m_devices;
    CompHandle m_parentList;
    LogMsgWriter* m_log;
    CCompAccess m_callbacks = CCompAccess::invalid();
    EnumeratorServices m_services;
};

// Marks one device absent; the first step of every enumeration.
struct SetAbsent {
    LogMsgWriter* log;
    void operator()(const std::pair<const std::string, std::unique_ptr<DeviceBase>>& element) const;
};

class KestrelEnumerator : public DeviceEnumerator {
public:
    KestrelEnumerator(CCompAccess parentList, LogMsgWriter* log, EnumeratorServices services);
    ~KestrelEnumerator() override;

    int enumerate() override;
    int EnumUSBDevices();
    void DeviceFound(const FoundDevice& found);
    int DeviceChanged(bool arrival, const std::string& path);
    void setAutomaticReenumeration(bool on) { m_autoReenumerate = on; }

private:
    std::vector<std::unique_ptr<COxUsbEnumDevice>> m_enumerators;
    std::atomic<bool> m_autoReenumerate = false;
    std::recursive_mutex m_enumerationLock;

    USAGE(KestrelEnumerator)
};

}  // namespace ox
