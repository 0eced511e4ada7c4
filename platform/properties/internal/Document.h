// A list as it is stored, and its XML form. README.md shows the format.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/properties/internal/Value.h"

namespace ox::props {

struct StoredValue {
    Value value;
    std::string name;  // in the dictionary, if it had one
};

struct StoredComponent {
    static constexpr std::array<int, 4> kLimits = {ValueIndex::Min, ValueIndex::Max, ValueIndex::Step,
                                                   ValueIndex::Default};

    bool isList() const { return type == ValueType::None; }
    const StoredComponent* entryNamed(std::string_view wanted) const;

    std::string name;
    ValueType type = ValueType::None;
    std::uint16_t index = kAnyIndex;
    std::uint32_t flags = CompFlag::ReadWrite;
    std::string doc;
    std::string format;

    std::vector<StoredValue> values;
    bool inherited = false;
    std::array<std::optional<Value>, kLimits.size()> limits;
    Dictionary dictionary;

    std::vector<StoredComponent> entries;
};

std::string toXml(const StoredComponent& list);
// The first outermost list. Anything malformed is a Failure.
StoredComponent fromXml(std::string_view xml);

}  // namespace ox::props
