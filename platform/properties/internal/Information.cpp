#include "platform/properties/internal/Information.h"

#include <algorithm>

#include "platform/properties/internal/Calls.h"
#include "platform/properties/internal/Failure.h"
#include "platform/properties/internal/Loans.h"
#include "platform/properties/internal/Tree.h"
#include "platform/properties/internal/Writing.h"

namespace ox::props {
namespace {

// Arguments are read by the type that the item or parameter needs, whatever their tag says.
const ValueSlot& argument(std::span<const TaggedValue> values, std::size_t index = 0) {
    require(index < values.size(), PropError::WrongParamCount);
    return values[index].value;
}

std::string_view nameArgument(std::span<const TaggedValue> values) {
    const char* name = argument(values).text;
    require(name != nullptr, PropError::InvalidInputParameter);
    return name;
}

TaggedValue handleOf(const Component* component) {
    return TaggedValue::ofHandle(component != nullptr ? component->handle() : kInvalidHandle);
}

TaggedValue handleOfFound(const Component* component) {
    require(component != nullptr, PropError::ComponentNotFound);
    return handleOf(component);
}

TaggedValue number(std::size_t value) {
    return TaggedValue::ofInt64(static_cast<std::int64_t>(value));
}

// The invalid handle stands for the first entry of an empty list, which has no siblings.
const Component* findSibling(CompHandle handle, std::string_view name) {
    const Component* owner = handle != kInvalidHandle ? tree().component(handle).owner() : nullptr;
    return owner != nullptr ? owner->entryNamed(name) : nullptr;
}

const Component* findByPath(const Component* found, std::string_view path) {
    while (found != nullptr && !path.empty()) {
        const std::string_view name = path.substr(0, path.find('/'));
        path.remove_prefix(std::min(name.size() + 1, path.size()));
        if (!name.empty()) {
            found = found->isList() ? found->entryNamed(name) : nullptr;
        }
    }
    return found;
}

CompType typeOf(const Component& component) {
    if (component.kind() == Component::Kind::Property) {
        return CompType{static_cast<std::uint32_t>(CompType::Property) |
                        static_cast<std::uint32_t>(component.valueType())};
    }
    return component.isList() ? CompType::List : CompType::Method;
}

TaggedValue parameterOf(const Component& component, CompParam id) {
    const Parameter* parameter = component.parameter(id);
    if (parameter == nullptr) {
        return {};
    }
    if (parameter->type == ValueType::String) {
        return TaggedValue::ofText(lend(parameter->value.text));
    }
    return {parameter->type, {.i64 = parameter->value.bits}};
}

CompHandle firstHandlerOf(const Component& component) {
    for (const auto& link : component.links()) {
        if (const auto target = link.lock(); target && !target->kind) {
            return target->method;
        }
    }
    return kInvalidHandle;
}

bool alreadyHas(CompHandle handle, bool on, std::uint32_t mask) {
    const SharedLock lock;
    return tree().component(handle).ownsFlags(on, mask);
}

}  // namespace

TaggedValue getInformation(CompHandle handle, CompInfo item, std::span<const TaggedValue> in) {
    const SharedLock lock;
    const Tree& all = tree();
    switch (item) {
        case CompInfo::Exists:
            return TaggedValue::ofInt(all.find(handle) != nullptr);
        case CompInfo::Name:
            return TaggedValue::ofText(lend(all.component(handle).name()));
        case CompInfo::Type:
            return number(static_cast<std::uint32_t>(typeOf(all.component(handle))));
        case CompInfo::Flags:
            return number(all.component(handle).flags());
        case CompInfo::ChangeStamp:
            return number(handle == kRootHandle ? all.lastStamp() : all.component(handle).stamp());
        case CompInfo::Parameter:
            return parameterOf(all.component(handle), CompParam{argument(in).i});
        case CompInfo::UserData:
            return parameterOf(all.component(handle), CompParam::UserData);
        case CompInfo::ChangeHandler:
            return TaggedValue::ofHandle(firstHandlerOf(all.component(handle)));

        case CompInfo::Owner:
            return handleOf(all.component(handle).owner());
        case CompInfo::Source:
            return handleOf(all.component(handle).source());
        case CompInfo::ValueHolder:
            return handleOf(&all.component(handle).valueHolder());
        case CompInfo::NextSibling:
            return handleOf(all.component(handle).nextSibling());
        case CompInfo::FirstSibling: {
            const Component& component = all.component(handle);
            return handleOf(component.owner() != nullptr ? component.owner()->firstEntryFrom(0) : &component);
        }
        case CompInfo::FindSibling:
            return handleOfFound(findSibling(handle, nameArgument(in)));
        case CompInfo::HasSibling:
            return TaggedValue::ofInt(findSibling(handle, nameArgument(in)) != nullptr);

        case CompInfo::ListId:
            return TaggedValue::ofHandle(all.list(handle).listId());
        case CompInfo::EntryCount:
            return number(all.list(handle).entryCount());
        case CompInfo::FirstChild:
            return handleOf(all.list(handle).firstEntryFrom(0));
        case CompInfo::FirstFreeIndex:
            return number(all.list(handle).firstFreeIndex());
        case CompInfo::FindByPath:
            return handleOfFound(findByPath(&all.list(handle), nameArgument(in)));

        case CompInfo::ValueCount:
            return number(all.property(handle).valueCount());
        case CompInfo::HasValue:
            return TaggedValue::ofInt(all.property(handle).hasValue(argument(in).i));
        case CompInfo::BinarySize:
            return number(all.property(handle).value(argument(in).i).asText().size());
        case CompInfo::DictionarySize: {
            const auto& dictionary = all.property(handle).dictionary();
            return number(dictionary ? dictionary->size() : 0);
        }
    }
    throw Failure{PropError::UnsupportedParameter};
}

void setParameter(CompHandle handle, CompParam id, std::span<const TaggedValue> values) {
    const ValueSlot& first = argument(values);
    if (id == CompParam::ValueCount) {
        setValueCount(handle, static_cast<std::size_t>(valueOfSlot(values[0].tag, first).bits));
    } else if (id == CompParam::SuspendHandlers) {
        suspendHandlers(handle, first.i != 0);
    } else if (id == CompParam::Flags) {
        // Handlers set the same flags over and over; that need not stop the other threads.
        const auto mask = static_cast<std::uint32_t>(argument(values, 1).i);
        if (!alreadyHas(handle, first.i != 0, mask)) {
            const ExclusiveLock lock;
            tree().component(handle).modifyFlags(first.i != 0, mask);
        }
    } else {
        const Value value = valueOfSlot(values[0].tag, first);
        const ExclusiveLock lock;
        tree().component(handle).setParameter(id, values[0].tag, value);
    }
}

CompHandle findBelow(CompHandle list, std::string_view name, int maxDepth) {
    const SharedLock lock;
    std::vector<const Component*> level{&tree().list(list)};
    for (int depth = 0; !level.empty(); ++depth) {
        std::vector<const Component*> below;
        for (const Component* each : level) {
            if (const Component* found = each->entryNamed(name)) {
                return found->handle();
            }
            for (const Component* entry = each->firstEntryFrom(0); entry != nullptr && depth != maxDepth;
                 entry = entry->nextSibling()) {
                if (entry->isList()) {
                    below.push_back(entry);
                }
            }
        }
        level = std::move(below);
    }
    return kInvalidHandle;
}

}  // namespace ox::props
