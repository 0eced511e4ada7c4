#include "foundation/RegistryAccess.h"

#include <algorithm>
#include <cstring>

#include "foundation/TextConversion.h"
#include "platform/os/DebugOutput.h"

namespace ox {
namespace {

std::string_view textOf(const char* name) {
    const CTextConversion converted(name);
    return converted.narrow() != nullptr ? converted.narrow() : "";
}

}  // namespace

os::ErrorCode RegistryAccess::createKey(const os::RegistryKey& parent, const char* subKey, std::uint32_t,
                                        const char* keyClass, std::uint32_t options, std::uint32_t, const void*,
                                        os::RegistryKey* result, std::uint32_t* disposition) {
    if (keyClass != nullptr) {
        os::reportAssertion("!pClass && \"This feature is currently not implemented\"");
    }
    bool created = false;
    os::RegistryKey key;
    const os::ErrorCode code = parent.create(textOf(subKey), key, (options & kRegOptionVolatile) != 0, &created);
    if (code == os::kErrorSuccess) {
        *result = key;
        if (disposition != nullptr) {
            *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
        }
    }
    return code;
}

os::ErrorCode RegistryAccess::openKey(const os::RegistryKey& parent, const char* subKey, std::uint32_t, std::uint32_t,
                                      os::RegistryKey* result) {
    os::RegistryKey key;
    const os::ErrorCode code = parent.open(textOf(subKey), key);
    if (code == os::kErrorSuccess) {
        *result = key;
    }
    return code;
}

os::ErrorCode RegistryAccess::queryValue(const os::RegistryKey& key, const char* name, std::uint32_t*,
                                         std::uint32_t* type, std::uint8_t* data, std::uint32_t* size) {
    os::RegistryValue value;
    if (const os::ErrorCode code = key.getValue(textOf(name), value); code != os::kErrorSuccess) {
        return code;
    }
    if (type != nullptr) {
        *type = static_cast<std::uint32_t>(value.type);
    }
    if (size == nullptr) {
        return data == nullptr ? os::kErrorSuccess : os::kErrorInvalidParameter;
    }
    const auto needed = static_cast<std::uint32_t>(value.data.size());
    const bool fits = needed <= *size;
    if (data != nullptr && fits) {
        std::memcpy(data, value.data.data(), needed);
    }
    *size = needed;
    return data == nullptr || fits ? os::kErrorSuccess : os::kErrorMoreData;
}

os::ErrorCode RegistryAccess::setValue(const os::RegistryKey& key, const char* name, std::uint32_t, std::uint32_t type,
                                       const std::uint8_t* data, std::uint32_t size) {
    const auto valueType = static_cast<os::RegistryValueType>(type);
    std::string_view bytes(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    if (valueType == os::RegistryValueType::String || valueType == os::RegistryValueType::ExpandString ||
        valueType == os::RegistryValueType::MultiString) {
        const CTextConversion converted(reinterpret_cast<const char*>(data));
        bytes = std::string_view(converted.narrow() == nullptr ? "" : converted.narrow(), bytes.size());
    }
    return key.setValue(textOf(name), valueType, bytes);
}

os::ErrorCode RegistryAccess::deleteKey(const os::RegistryKey& parent, const char* subKey) {
    return parent.deleteTree(textOf(subKey));
}

}  // namespace ox
