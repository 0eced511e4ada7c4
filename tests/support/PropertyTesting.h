// The property library as an application sees it. Link with ox_foundation.
//
//     ScratchList root;                                     // a list of its own, deleted with the test
//     EXPECT_EQ(appWrite(find(root, "Camera/Gain_dB"), 99.0), PropError::ValTooLarge);
//     set(root, "Camera/TriggerMode", "OnDemand");          // throws when it is refused
//     EXPECT_EQ(text(root, "Camera/TriggerMode"), "OnDemand");
//     EXPECT_EQ(call(find(root, "Methods/ImageRequestSingle@ii"), 0), Result::Ok);
#pragma once

#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/CompAccess.h"
#include "foundation/ListBuilder.h"
#include "platform/properties/PropHandling.h"

namespace ox::test {

// A new list in the library's root, deleted with everything in it.
class ScratchList : public ListBuilder {
public:
    ScratchList() : ListBuilder(CCompAccess().listRegister("Scratch" + std::to_string(++s_count))) {}
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    ~ScratchList() { phDeleteComponent(hObj()); }

private:
    static inline std::atomic<int> s_count = 0;
};

inline CCompAccess find(CCompAccess list, const std::string& path) {
    return list.compFindByPath(path);
}

inline bool exists(CCompAccess list, const std::string& path) {
    const TaggedValue in = TaggedValue::ofText(path.c_str());
    TaggedValue found;
    return phGetCompInfo(list.hObj(), CompInfo::FindByPath, &in, 1, &found, 1) == PropError::None;
}

// A text is only pointed to.
template <class T>
TaggedValue tagged(const T& value) {
    if constexpr (std::is_same_v<T, TaggedValue>) {
        return value;
    } else if constexpr (std::is_base_of_v<CCompAccess, T>) {
        return TaggedValue::ofHandle(value.hObj());
    } else if constexpr (std::is_same_v<T, std::string>) {
        return TaggedValue::ofText(value.c_str());
    } else if constexpr (std::is_convertible_v<T, const char*>) {
        return TaggedValue::ofText(value);
    } else if constexpr (std::is_pointer_v<T>) {
        return TaggedValue::ofPointer(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return TaggedValue::ofDouble(value);
    } else if constexpr (sizeof(T) == sizeof(std::int64_t)) {
        return TaggedValue::ofInt64(static_cast<std::int64_t>(value));
    } else {
        return TaggedValue::ofInt(static_cast<int>(value));
    }
}

// Writes a number, an enumerator, a text or a dictionary name; returns 0 or the refusal.
template <class T>
[[nodiscard]] int appWrite(CCompAccess property, const T& value, int index = 0) {
    TaggedValue given = tagged(value);
    const ValueArray values{given.tag, 1, &given.value};
    return phWriteValuesAsApplication(property.hObj(), &values, index, WriteMode::Values, nullptr, 0);
}

[[nodiscard]] inline int appWriteBytes(CCompAccess property, const void* data, std::size_t size, int index = 0) {
    ValueSlot slot{.text = static_cast<const char*>(data)};
    const ValueArray values{ValueType::String, 1, &slot};
    const TaggedValue byteCount = tagged(size);
    return phWriteValuesAsApplication(property.hObj(), &values, index, WriteMode::Binary, &byteCount, 1);
}

// An application's write that has to succeed.
template <class T>
void set(CCompAccess list, const std::string& path, const T& value, int index = 0) {
    const CCompAccess property = find(list, path);
    if (const int refusal = appWrite(property, value, index)) {
        property.throwException(refusal);
    }
}

// The value as an application displays it.
inline std::string text(CCompAccess list, const std::string& path, int index = 0) {
    return find(list, path).propReadFormatted({}, index);
}

// The method's result, or the library's refusal. The method may write to the parameters.
inline int callWith(CCompAccess method, std::vector<TaggedValue>& parameters) {
    TaggedValue result;
    const int refusal = phCallMethod(method.hObj(), parameters.data(), parameters.size(), &result);
    return refusal != PropError::None ? refusal : result.value.i;
}

template <class... Args>
int call(CCompAccess method, const Args&... args) {
    std::vector<TaggedValue> parameters{tagged(args)...};
    return callWith(method, parameters);
}

inline TranslationDict dictionaryOf(CCompAccess property) {
    TranslationDict dictionary;
    property.propGetTranslationDict(dictionary);
    return dictionary;
}

inline std::vector<int> intsOf(CCompAccess property) {
    std::vector<int> values;
    property.propReadIVector(values);
    return values;
}

inline std::vector<std::string> entryNames(CCompAccess list) {
    std::vector<std::string> names;
    for (const CCompAccess entry : list.children()) {
        names.push_back(entry.name());
    }
    return names;
}

// The code of the Eox that `action` throws; 0 when it throws none.
template <class Action>
int errorOf(const Action& action) {
    try {
        action();
        return 0;
    } catch (const Eox& error) {
        return error.getErrorCode();
    }
}

}  // namespace ox::test
