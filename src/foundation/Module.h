// A kernel device opened for reads and writes that run in the background. Each background transfer
// has its request object (CModuleExtension), which is signalled when the transfer has ended. The
// owner opens and closes the device while no transfer runs; any thread may start transfers and wait
// for them.
//
// A device-interface class is a path pattern with wildcards in its last component, such as
// "/dev/oxcam*": the present devices of the class are the matching paths in name order. The values
// of a device lie in the machine registry under kDeviceValuesKey followed by the device's path, its
// separators written as '#'.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <thread>

#include "foundation/CriticalSection.h"
#include "foundation/Event.h"
#include "foundation/UsageInfo.h"

namespace ox {

using DeviceInterfaceClass = std::string;

inline constexpr char kDeviceValuesKey[] = "SYSTEM\\CurrentControlSet\\Enum\\";

// Results of CModule::read and CModule::write.
enum ModuleTransferResult : int {
    mtrCompleted = 0,
    mtrPending = -100,
    mtrNoResources = -101,
    mtrFailed = -102,
    mtrNotOpen = -103,
};

// One background transfer at a time. A manual-reset event, not signalled at first.
class CModuleExtension : public CEvent {
public:
    CModuleExtension();
    ~CModuleExtension() override;

    uint32_t wait(uint32_t timeout) override { return CEvent::wait(timeout); }

    // The outcome of the last transfer without waiting: true with the byte count once it has ended
    // well; false with the system's error otherwise (kErrorIoIncomplete while it runs,
    // kErrorOperationAborted after a cancel).
    bool result(uint32_t& bytes, uint32_t& error) const;

private:
    friend class CModule;

    void start(int device, void* buffer, uint32_t size, bool writing);
    void cancel();
    void finish();

    std::thread m_worker;
    int m_wake[2] = {-1, -1};  // a pipe that cancels the transfer
    std::atomic<bool> m_done = true;
    uint32_t m_bytes = 0;
    uint32_t m_error = 0;

    USAGE(CModuleExtension)
};

class CModule {
public:
    CModule() = default;
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;
    ~CModule();

    // The present devices of the class, at most 256.
    static uint32_t countDevices(const DeviceInterfaceClass& deviceClass);

    // Without a path, the class's device at that index.
    bool open(const char* devicePath, const DeviceInterfaceClass& deviceClass, uint32_t index);
    void close();
    bool isOpen() const { return m_device >= 0; }
    // Ends the transfers that run on the device; they count as aborted.
    int cancelIo();
    int deviceIoControl(uint32_t code, void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                        uint32_t* bytesReturned);

    // With a request the transfer runs in the background and is pending; without one it runs to
    // its end before the call returns.
    int read(void* buffer, uint32_t size, CModuleExtension* request);
    int write(const void* buffer, uint32_t size, CModuleExtension* request);

    uint32_t waitForRequest(CModuleExtension* request, uint32_t* bytes, uint32_t timeout);
    // The first pending request that has ended well, else the last that was aborted.
    uint32_t waitForAnyRequest(uint32_t timeout, CModuleExtension** request, uint32_t* bytes);

    static bool getSerialAndType(const DeviceInterfaceClass& deviceClass, uint32_t index, std::string& serial,
                                 std::string& type);
    static bool getFirmwareVersion(const DeviceInterfaceClass& deviceClass, uint32_t index, uint32_t& version);
    static bool getPCIDeviceID(const DeviceInterfaceClass& deviceClass, uint32_t index, uint32_t& id);
    static bool getRevision(const DeviceInterfaceClass& deviceClass, uint32_t index, std::string& revision);

private:
    int transfer(void* buffer, uint32_t size, CModuleExtension* request, bool writing);

    std::list<CModuleExtension*> m_pending;
    int m_device = -1;
    std::string m_path;
    CCriticalSection m_guard;

    USAGE(CModule)
};

}  // namespace ox
