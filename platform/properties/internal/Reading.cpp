#include "platform/properties/internal/Reading.h"

#include <algorithm>
#include <utility>

#include "platform/properties/internal/Calls.h"
#include "platform/properties/internal/Failure.h"
#include "platform/properties/internal/Loans.h"
#include "platform/properties/internal/Tree.h"

namespace ox::props {
namespace {

const Component& readable(CompHandle handle) {
    const Component& property = tree().property(handle);
    require(property.hasFlag(CompFlag::Read), PropError::NoReadRights);
    return property;
}

// Runs `read` under the lock. Limits are not what a callback brings up to date.
template <class Read>
auto withFreshValues(CompHandle handle, int index, const Read& read) {
    std::optional<PendingCalls> calls;
    {
        const SharedLock lock;
        const Component& property = readable(handle);
        if (index >= 0 && !property.links().empty()) {
            calls.emplace().addCallbacks(property, CallbackKind::BeforeRead);
        }
        if (!calls || calls->empty()) {
            return read(property);
        }
    }
    calls->runCallbacks();
    const SharedLock lock;
    return read(readable(handle));
}

ValueSlot toSlot(ValueType wanted, ValueType type, const Value& value) {
    if (wanted == ValueType::Double && isInteger(type)) {
        return {.f = static_cast<double>(value.bits)};
    }
    require(wanted == type || (isInteger(wanted) && isInteger(type)), PropError::InvalidValueType);
    switch (wanted) {
        case ValueType::String:
            return {.text = lend(value.text)};
        case ValueType::Double:
            return {.f = value.asDouble()};
        case ValueType::Pointer:
            return {.pointer = std::bit_cast<void*>(value.bits)};
        default:
            require(wanted == ValueType::Int64 || std::in_range<std::int32_t>(value.bits), PropError::InvalidValueType);
            return {.i64 = value.bits};
    }
}

// "Digout0|Digout1"; empty when the names do not cover the value.
std::string namesOfBits(const Dictionary& dictionary, std::int64_t bits) {
    std::string names;
    for (const Translation& entry : dictionary) {
        if (entry.value != 0 && (bits & entry.value) == entry.value) {
            names += (names.empty() ? "" : "|") + entry.name;
            bits &= ~entry.value;
        }
    }
    return bits == 0 ? names : std::string();
}

std::string toText(const Component& property, std::string_view format, int index) {
    const Value value = property.value(index);
    if (format.empty() && property.dictionary()) {
        if (const Translation* entry = findByValue(*property.dictionary(), value.bits)) {
            return entry->name;
        }
        if (property.hasFlag(CompFlag::BitMask)) {
            if (std::string names = namesOfBits(*property.dictionary(), value.bits); !names.empty()) {
                return names;
            }
        }
    }
    return formatValue(property.valueType(), value,
                       format.empty() ? property.textParameter(CompParam::Format) : format);
}

}  // namespace

void readValues(CompHandle handle, const ValueArray& values, int first) {
    withFreshValues(handle, first, [&](const Component& property) {
        require(first >= 0 || values.count == 1, PropError::ValIDOutOfBounds);
        for (std::size_t i = 0; i < values.count; ++i) {
            values.slots[i] = toSlot(values.type, property.valueType(), property.value(first + static_cast<int>(i)));
        }
    });
}

void readBinary(CompHandle handle, std::span<char> destination, int index) {
    const Value value = withFreshValues(handle, index, [&](const Component& property) {
        require(property.valueType() == ValueType::String, PropError::InvalidValueType);
        return property.value(index);
    });
    require(value.asText().size() <= destination.size(), PropError::InputBufferTooSmall);
    std::ranges::copy(value.asText(), destination.begin());
}

std::string readAsText(CompHandle handle, std::string_view format, int index) {
    return withFreshValues(handle, index, [&](const Component& property) { return toText(property, format, index); });
}

std::string readRangeAsText(CompHandle handle, std::string_view format, std::string_view separator, std::uint32_t first,
                            std::uint32_t last) {
    return withFreshValues(handle, 0, [&](const Component& property) {
        const std::size_t end = last == kLastValue ? property.valueCount() : last + std::size_t{1};
        require(first <= end && end <= property.valueCount(), PropError::ValIDOutOfBounds);
        std::string text;
        for (std::size_t index = first; index < end; ++index) {
            text += index > first ? separator : "";
            text += toText(property, format, static_cast<int>(index));
        }
        return text;
    });
}

}  // namespace ox::props
