#include "foundation/Module.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/StringHelpers.h"
#include "platform/os/DeviceControl.h"
#include "platform/os/ErrorCodes.h"
#include "platform/os/Files.h"
#include "platform/os/Registry.h"

namespace ox {
namespace {

constexpr uint32_t kMostDevices = 256;

std::vector<std::string> presentDevices(const DeviceInterfaceClass& deviceClass) {
    const std::size_t slash = deviceClass.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : deviceClass.substr(0, slash + 1);
    std::vector<std::string> devices;
    for (const std::string& name : os::listDirectory(deviceClass)) {
        if (name != "." && name != "..") {
            devices.push_back(folder + name);
        }
    }
    std::ranges::sort(devices);
    return devices;
}

std::optional<os::RegistryKey> deviceKey(const DeviceInterfaceClass& deviceClass, uint32_t index) {
    const std::vector<std::string> devices = presentDevices(deviceClass);
    if (index >= devices.size()) {
        return std::nullopt;
    }
    std::string name = devices[index];
    replaceChars(name, "/\\", '#');
    os::RegistryKey key;
    if (os::RegistryKey::localMachine().open(kDeviceValuesKey + name, key) != os::kErrorSuccess) {
        return std::nullopt;
    }
    return key;
}

// Empty when the value is missing.
std::string textValue(const os::RegistryKey& key, const char* name) {
    os::RegistryValue value;
    if (key.getValue(name, value) != os::kErrorSuccess) {
        return {};
    }
    return value.data.substr(0, value.data.find('\0'));  // a stored terminator ends the text
}

// 0 when the value is missing or is no 32-bit number.
uint32_t numberValue(const os::RegistryKey& key, const char* name) {
    os::RegistryValue value;
    uint32_t number = 0;
    if (key.getValue(name, value) == os::kErrorSuccess && value.data.size() == sizeof number) {
        std::memcpy(&number, value.data.data(), sizeof number);
    }
    return number;
}

int transferError(int number) {
    return number == ENOMEM || number == ENOBUFS ? mtrNoResources : mtrFailed;
}

}  // namespace

CModuleExtension::CModuleExtension() : CEvent(true, false, nullptr) {
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_wake[0] = m_wake[1] = -1;
    }
}

CModuleExtension::~CModuleExtension() {
    cancel();
    finish();
    for (const int end : m_wake) {
        if (end >= 0) {
            ::close(end);
        }
    }
}

bool CModuleExtension::result(uint32_t& bytes, uint32_t& error) const {
    if (!m_done.load(std::memory_order_acquire)) {
        error = os::kErrorIoIncomplete;
        return false;
    }
    error = m_error;
    bytes = m_bytes;
    return m_error == os::kErrorSuccess;
}

void CModuleExtension::start(int device, void* buffer, uint32_t size, bool writing) {
    finish();
    char drained[64];
    while (::read(m_wake[0], drained, sizeof drained) > 0) {
    }
    reset();
    m_bytes = 0;
    m_error = os::kErrorIoIncomplete;
    m_done.store(false, std::memory_order_release);
    m_worker = std::thread([this, device, buffer, size, writing] {
        pollfd watched[] = {{device, static_cast<short>(writing ? POLLOUT : POLLIN), 0}, {m_wake[0], POLLIN, 0}};
        while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
        }
        if ((watched[1].revents & POLLIN) != 0) {
            m_error = os::kErrorOperationAborted;
        } else {
            const ssize_t done = writing ? ::write(device, buffer, size) : ::read(device, buffer, size);
            m_error = done < 0 ? os::errorFromErrno(errno) : os::kErrorSuccess;
            m_bytes = done < 0 ? 0 : static_cast<uint32_t>(done);
        }
        m_done.store(true, std::memory_order_release);
        set();
    });
}

void CModuleExtension::cancel() {
    if (m_wake[1] >= 0) {
        static_cast<void>(::write(m_wake[1], "x", 1));
    }
}

void CModuleExtension::finish() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

CModule::~CModule() {
    close();
}

uint32_t CModule::countDevices(const DeviceInterfaceClass& deviceClass) {
    return std::min<uint32_t>(static_cast<uint32_t>(presentDevices(deviceClass).size()), kMostDevices);
}

bool CModule::open(const char* devicePath, const DeviceInterfaceClass& deviceClass, uint32_t index) {
    if (devicePath != nullptr) {
        m_path = devicePath;
    } else {
        const std::vector<std::string> devices = presentDevices(deviceClass);
        if (index >= devices.size()) {
            return false;
        }
        m_path = devices[index];
    }
    m_device = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    return m_device >= 0;
}

void CModule::close() {
    if (m_device >= 0) {
        ::close(m_device);
        m_device = -1;
    }
}

int CModule::cancelIo() {
    if (!isOpen()) {
        return 0;
    }
    const CCriticalSectionLock lock(m_guard);
    for (CModuleExtension* request : m_pending) {
        request->cancel();
    }
    return 1;
}

int CModule::deviceIoControl(uint32_t code, void* input, uint32_t, void* output, uint32_t outputSize,
                             uint32_t* bytesReturned) {
    if (!isOpen()) {
        return 0;
    }
    const bool done = os::controlDevice(m_device, code, output != nullptr ? output : input);
    if (bytesReturned != nullptr) {
        *bytesReturned = done ? outputSize : 0;
    }
    return done ? 1 : 0;
}

int CModule::read(void* buffer, uint32_t size, CModuleExtension* request) {
    return transfer(buffer, size, request, false);
}

int CModule::write(const void* buffer, uint32_t size, CModuleExtension* request) {
    return transfer(const_cast<void*>(buffer), size, request, true);
}

int CModule::transfer(void* buffer, uint32_t size, CModuleExtension* request, bool writing) {
    if (!isOpen()) {
        return mtrNotOpen;
    }
    if (request == nullptr) {
        // Nothing could report the end of a background transfer, so it never becomes one.
        pollfd watched{m_device, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
        while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        const ssize_t done = writing ? ::write(m_device, buffer, size) : ::read(m_device, buffer, size);
        return done < 0 ? transferError(errno) : mtrCompleted;
    }
    if (request->m_wake[0] < 0) {
        return mtrNoResources;
    }
    request->start(m_device, buffer, size, writing);
    const CCriticalSectionLock lock(m_guard);
    m_pending.push_back(request);
    return mtrPending;
}

uint32_t CModule::waitForRequest(CModuleExtension* request, uint32_t* bytes, uint32_t timeout) {
    const uint32_t waited = request->wait(timeout);
    if (waited != wrSignalled) {
        return waited;
    }
    uint32_t transferred = 0, error = 0;
    request->result(transferred, error);
    if (bytes != nullptr) {
        *bytes = transferred;
    }
    const CCriticalSectionLock lock(m_guard);
    if (const auto found = std::ranges::find(m_pending, request); found != m_pending.end()) {
        m_pending.erase(found);
    }
    return wrSignalled;
}

uint32_t CModule::waitForAnyRequest(uint32_t timeout, CModuleExtension** request, uint32_t* bytes) {
    std::vector<CSyncObj*> objects;
    {
        const CCriticalSectionLock lock(m_guard);
        objects.assign(m_pending.begin(), m_pending.end());
    }
    if (bytes != nullptr) {
        *bytes = 0;
    }
    if (objects.empty()) {
        return wrNoObjects;
    }
    uint32_t index = 0;
    if (const uint32_t waited = waitForMultipleObjects(objects, &index, timeout, false); waited != wrSignalled) {
        return waited;
    }
    const CCriticalSectionLock lock(m_guard);
    auto chosen = m_pending.end();
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        uint32_t transferred = 0, error = 0;
        if ((*it)->result(transferred, error)) {
            chosen = it;
            if (bytes != nullptr) {
                *bytes = transferred;
            }
            break;
        }
        if (error == os::kErrorOperationAborted) {
            chosen = it;
        }
    }
    if (chosen != m_pending.end()) {
        *request = *chosen;
        m_pending.erase(chosen);
    }
    return wrSignalled;
}

bool CModule::getSerialAndType(const DeviceInterfaceClass& deviceClass, uint32_t index, std::string& serial,
                               std::string& type) {
    const auto key = deviceKey(deviceClass, index);
    if (key) {
        serial = textValue(*key, "Serialnumber");
        type = textValue(*key, "Devicetype");
    }
    return key.has_value();
}

bool CModule::getFirmwareVersion(const DeviceInterfaceClass& deviceClass, uint32_t index, uint32_t& version) {
    const auto key = deviceKey(deviceClass, index);
    if (key) {
        version = numberValue(*key, "FirmwareVersion");
    }
    return key.has_value();
}

bool CModule::getPCIDeviceID(const DeviceInterfaceClass& deviceClass, uint32_t index, uint32_t& id) {
    const auto key = deviceKey(deviceClass, index);
    if (key) {
        id = numberValue(*key, "PCIDeviceID");
    }
    return key.has_value();
}

bool CModule::getRevision(const DeviceInterfaceClass& deviceClass, uint32_t index, std::string& revision) {
    const auto key = deviceKey(deviceClass, index);
    if (key) {
        revision = textValue(*key, "Revision");
    }
    return key.has_value();
}

}  // namespace ox
