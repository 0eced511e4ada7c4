// The registry calls of the setting storage, in the form of the system's own: names as C strings,
// results as system error codes (0 on success). Keys are os::RegistryKey values, so nothing needs
// closing. Any thread.
#pragma once

#include <cstdint>

#include "platform/os/Registry.h"

namespace ox {

enum RegistryOption : std::uint32_t {
    kRegOptionNonVolatile = 0,
    kRegOptionVolatile = 1,  // gone, with everything below it, once the machine has restarted
};
enum RegistryDisposition : std::uint32_t { kRegCreatedNewKey = 1, kRegOpenedExistingKey = 2 };
constexpr std::uint32_t kKeyRead = 0x20019;
constexpr std::uint32_t kKeyAllAccess = 0xF003F;

struct RegistryAccess {
    // A key class is not supported: callers pass null. The access mask is not checked.
    static os::ErrorCode createKey(const os::RegistryKey& parent, const char* subKey, std::uint32_t reserved,
                                   const char* keyClass, std::uint32_t options, std::uint32_t access,
                                   const void* security, os::RegistryKey* result, std::uint32_t* disposition);
    static os::ErrorCode openKey(const os::RegistryKey& parent, const char* subKey, std::uint32_t options,
                                 std::uint32_t access, os::RegistryKey* result);
    // With null data only the size is reported. A buffer that is too small gives kErrorMoreData and
    // the size needed.
    static os::ErrorCode queryValue(const os::RegistryKey& key, const char* name, std::uint32_t* reserved,
                                    std::uint32_t* type, std::uint8_t* data, std::uint32_t* size);
    static os::ErrorCode setValue(const os::RegistryKey& key, const char* name, std::uint32_t reserved,
                                  std::uint32_t type, const std::uint8_t* data, std::uint32_t size);
    // The key with all its sub-keys and values.
    static os::ErrorCode deleteKey(const os::RegistryKey& parent, const char* subKey);
};

}  // namespace ox
