#include "platform/properties/internal/Writing.h"

#include <cmath>
#include <limits>

#include "platform/properties/internal/Calls.h"
#include "platform/properties/internal/Failure.h"
#include "platform/properties/internal/Tree.h"

namespace ox::props {
namespace {

// A dictionary name or a number; for a bit mask also several of them, joined by '|'.
Value fromText(const Component& property, std::string_view text) {
    if (property.dictionary()) {
        if (const Translation* entry = findByName(*property.dictionary(), text)) {
            return {entry->value};
        }
    }
    if (const auto number = parseNumber(property.valueType(), text)) {
        return *number;
    }
    require(property.hasFlag(CompFlag::BitMask) && text.find('|') != std::string_view::npos, PropError::InvalidValue);
    Value combined;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        combined.bits |= fromText(property, text.substr(start, end - start)).bits;
        start = end + 1;
    }
    return combined;
}

Value fromBytes(const ValueSlot& data, const TaggedValue& size) {
    require(isInteger(size.tag), PropError::InvalidInputParameter);
    const std::int64_t length = valueOfSlot(size.tag, size.value).bits;
    require(length == 0 || (length > 0 && data.text != nullptr), PropError::InvalidInputParameter);
    return length == 0 ? Value{} : Value::ofText(std::string(data.text, static_cast<std::size_t>(length)));
}

Value convert(const Component& property, const Write& write, std::size_t i) {
    const ValueType type = property.valueType();
    const ValueType given = write.values.type;
    if (write.mode == WriteMode::Binary) {
        require(type == ValueType::String && given == type, PropError::InvalidValueType);
        require(i < write.sizes.size(), PropError::WrongParamCount);
        return fromBytes(write.values.slots[i], write.sizes[i]);
    }
    Value value = valueOfSlot(given, write.values.slots[i]);
    if (given == type) {
        return value;
    }
    if (given == ValueType::String && isNumber(type)) {
        return fromText(property, value.asText());
    }
    require(isInteger(given) && isNumber(type), PropError::InvalidValueType);
    if (type == ValueType::Double) {
        return Value::ofDouble(static_cast<double>(value.bits));
    }
    if (type == ValueType::Int) {
        require(value.bits <= std::numeric_limits<std::int32_t>::max(), PropError::ValTooLarge);
        require(value.bits >= std::numeric_limits<std::int32_t>::min(), PropError::ValTooSmall);
    }
    return value;
}

bool fitsDictionary(const Component& property, std::int64_t value) {
    if (!property.dictionary() || findByValue(*property.dictionary(), value) != nullptr) {
        return true;
    }
    std::int64_t covered = 0;
    for (const Translation& entry : *property.dictionary()) {
        covered |= (value & entry.value) == entry.value ? entry.value : 0;
    }
    return property.hasFlag(CompFlag::BitMask) && covered == value;
}

void checkPlace(const Component& property, const Write& write, Writer writer) {
    if (writer == Writer::Application) {
        require(property.hasFlag(CompFlag::Write) && write.first >= 0, PropError::NoWriteRights);
    }
    if (write.first < 0) {
        require(write.first >= ValueIndex::Default && write.values.count == 1, PropError::ValIDOutOfBounds);
        require(isNumber(property.valueType()) || write.first == ValueIndex::Default, PropError::InvalidValueType);
        return;
    }
    const std::size_t end = static_cast<std::size_t>(write.first) + write.values.count;
    require(write.values.count <= Component::kMostValues && end <= Component::kMostValues, PropError::ValIDOutOfBounds);
    if (writer == Writer::Application && property.hasFlag(CompFlag::FixedCount)) {
        require(end <= property.valueCount(), PropError::NoModifySizeRights);
    }
}

// Converts and checks all values before any is stored.
void prepare(const Component& property, const Write& write, Writer writer, std::pmr::vector<Value>& values) {
    checkPlace(property, write, writer);
    values.reserve(write.values.count);
    for (std::size_t i = 0; i < write.values.count; ++i) {
        const Value& value = values.emplace_back(convert(property, write, i));
        require(writer == Writer::Owner || fitsDictionary(property, value.bits), PropError::InvalidValue);
        const int refusal = write.first >= 0 ? checkLimits(property, value) : PropError::None;
        require(refusal == PropError::None, refusal);
    }
}

void runValidators(CompHandle handle, const Write& write) {
    PendingCalls calls;
    {
        const SharedLock lock;
        const Component& property = tree().property(handle);
        checkPlace(property, write, Writer::Application);
        calls.addCallbacks(property, CallbackKind::Validate);
    }
    if (calls.empty()) {
        return;
    }
    std::vector<TaggedValue> offered;
    std::vector<Value> terminated;  // a validator takes a string for text, which binary data is not
    for (std::size_t i = 0; i < write.values.count; ++i) {
        offered.push_back({write.values.type, write.values.slots[i]});
        if (write.mode == WriteMode::Binary) {
            require(i < write.sizes.size(), PropError::WrongParamCount);
            const Text& text = terminated.emplace_back(fromBytes(write.values.slots[i], write.sizes[i])).text;
            offered.back().value.text = text ? text->c_str() : "";
        }
    }
    const int refusal = calls.runCallbacks(offered);
    require(refusal == PropError::None, refusal);
}

}  // namespace

int checkLimits(const Component& property, const Value& value) {
    const bool isDouble = property.valueType() == ValueType::Double;
    const auto less = [isDouble](const Value& a, const Value& b) {
        return isDouble ? a.asDouble() < b.asDouble() : a.bits < b.bits;
    };
    const auto& max = property.limit(ValueIndex::Max);
    const auto& min = property.limit(ValueIndex::Min);
    if (isDouble && (max || min) && std::isnan(value.asDouble())) {
        return PropError::InvalidValue;
    }
    if (max && less(*max, value)) {
        return PropError::ValTooLarge;
    }
    return min && less(value, *min) ? PropError::ValTooSmall : PropError::None;
}

void writeValues(CompHandle handle, const Write& write, Writer writer) {
    if (writer == Writer::Application) {
        runValidators(handle, write);
    }
    const auto first = static_cast<std::size_t>(write.first);
    SmallVector<Value> values;
    PendingCalls calls;
    std::optional<bool> changed;
    if (write.first >= 0 && write.mode != WriteMode::Binary) {
        const SharedLock lock;
        const Component& property = tree().property(handle);
        prepare(property, write, writer, *values);
        changed = values->empty() ? false : property.tryWriteShared(*values, first);
        if (changed.value_or(false)) {
            calls.addChangeHandlers(property);
        }
    }
    if (!changed) {
        values->clear();
        const ExclusiveLock lock;
        Component& property = tree().property(handle);
        prepare(property, write, writer, *values);
        if (write.first < 0) {
            property.setLimit(write.first, values->front());
        } else if (property.writeValues(*values, first)) {
            calls.addChangeHandlers(property);
        }
    }
    calls.runChangeHandlers();
}

void vetWrite(CompHandle handle, const Write& write) {
    runValidators(handle, write);
    SmallVector<Value> values;
    const SharedLock lock;
    prepare(tree().property(handle), write, Writer::Application, *values);
}

void setValueCount(CompHandle handle, std::size_t count) {
    PendingCalls calls;
    {
        const ExclusiveLock lock;
        Component& property = tree().property(handle);
        if (property.resize(count)) {
            calls.addChangeHandlers(property);
        }
    }
    calls.runChangeHandlers();
}

}  // namespace ox::props
