#include "platform/properties/internal/Storage.h"

#include <algorithm>
#include <utility>

#include "platform/properties/internal/Calls.h"
#include "platform/properties/internal/Document.h"
#include "platform/properties/internal/Failure.h"
#include "platform/properties/internal/Tree.h"
#include "platform/properties/internal/Writing.h"

namespace ox::props {
namespace {

// Methods and pointers mean nothing to another process.
bool isStored(const Component& component, const Store& store) {
    return component.kind() != Component::Kind::Method && component.valueType() != ValueType::Pointer &&
           (!component.hasFlag(CompFlag::NotStored) || store.hasFlag(StorageFlag::Everything));
}

void snapshotProperty(const Component& property, StoredComponent& stored) {
    stored.type = property.valueType();
    stored.format = property.textParameter(CompParam::Format);
    stored.inherited = &property.valueHolder() != &property;
    if (property.dictionary()) {
        stored.dictionary = *property.dictionary();
    }
    for (std::size_t i = 0; i < stored.limits.size(); ++i) {
        stored.limits[i] = property.limit(StoredComponent::kLimits[i]);
    }
    for (int index = 0; property.hasValue(index); ++index) {
        const Value value = property.value(index);
        const Translation* entry = findByValue(stored.dictionary, value.bits);
        stored.values.push_back({value, entry != nullptr ? entry->name : ""});
    }
}

StoredComponent snapshot(const Component& component, const Store& store) {
    StoredComponent stored;
    stored.name = *component.name();
    stored.index = component.index();
    stored.flags = component.flags();
    if (store.hasFlag(StorageFlag::Documentation)) {
        stored.doc = component.textParameter(CompParam::DocString);
    }
    if (!component.isList()) {
        snapshotProperty(component, stored);
        return stored;
    }
    for (const Component* entry = component.firstEntryFrom(0); entry != nullptr; entry = entry->nextSibling()) {
        if (isStored(*entry, store)) {
            stored.entries.push_back(snapshot(*entry, store));
        }
    }
    return stored;
}

// A dictionary name outranks its number, which may be a handle of the process that saved it.
std::vector<Value> valuesFor(const Component& property, const StoredComponent& stored) {
    std::vector<Value> values;
    for (const StoredValue& each : stored.values) {
        const Translation* entry = property.dictionary() ? findByName(*property.dictionary(), each.name) : nullptr;
        values.push_back(entry != nullptr && !each.name.empty() ? Value{entry->value} : each.value);
    }
    return values;
}

const StoredComponent* findList(const StoredComponent& stored, std::string_view name) {
    if (stored.isList() && stored.name == name) {
        return &stored;
    }
    for (const StoredComponent& entry : stored.entries) {
        if (const StoredComponent* found = findList(entry, name)) {
            return found;
        }
    }
    return nullptr;
}

// Handlers run between any two properties and may change the tree, so it is walked by handle.
class Loader {
public:
    explicit Loader(const Store& store) : m_store(store) {}

    void load(ListId list, const StoredComponent& stored) {
        loadEntries(list, stored);
        // A later property may have widened the limits of an earlier one, or resized it.
        for (const auto& [handle, misfit] : std::exchange(m_misfits, {})) {
            loadProperty(handle, *misfit);
        }
    }

private:
    void loadEntries(ListId list, const StoredComponent& stored) {
        for (std::size_t index = 0;; ++index) {
            const StoredComponent* match = nullptr;
            ListId inner = 0;
            {
                const ExclusiveLock lock;
                const Component* holder = tree().findList(list);
                Component* entry = holder != nullptr ? holder->firstEntryFrom(index) : nullptr;
                if (entry == nullptr) {
                    return;
                }
                index = entry->index();
                match = stored.entryNamed(*entry->name());
                if (match == nullptr || !isStored(*entry, m_store) || match->type != entry->valueType()) {
                    continue;
                }
                if (m_store.hasFlag(StorageFlag::Documentation) && !match->doc.empty()) {
                    entry->setParameter(CompParam::DocString, ValueType::String, Value::ofText(match->doc));
                }
                inner = entry->isList() ? entry->listId() : 0;
            }
            if (match->isList()) {
                loadEntries(inner, *match);
            } else {
                loadProperty(list | static_cast<CompHandle>(index), *match);
            }
        }
    }

    void loadProperty(CompHandle handle, const StoredComponent& stored) {
        PendingCalls calls;
        {
            const ExclusiveLock lock;
            Component* property = tree().find(handle);
            if (property == nullptr || property->valueType() != stored.type || !property->hasFlag(CompFlag::Write)) {
                return;
            }
            std::vector<Value> values = valuesFor(*property, stored);
            const bool fixed = property->hasFlag(CompFlag::FixedCount);
            const bool withinLimits = std::ranges::all_of(
                values, [&](const Value& value) { return checkLimits(*property, value) == PropError::None; });
            if (!withinLimits || (fixed && values.size() != property->valueCount())) {
                m_misfits.emplace_back(handle, &stored);
            }
            if (!withinLimits) {
                return;
            }
            values.resize(fixed ? std::min(values.size(), property->valueCount()) : values.size());
            const bool resized = !fixed && property->resize(values.size());
            if (property->writeValues(values, 0) || resized) {
                calls.addChangeHandlers(*property);
            }
            if (stored.inherited) {
                property->inheritValuesIfEqual();
            }
        }
        calls.runChangeHandlers();
    }

    const Store& m_store;
    std::vector<std::pair<CompHandle, const StoredComponent*>> m_misfits;
};

void fillProperty(Component& property, const StoredComponent& stored) {
    property.setDictionary(stored.dictionary);
    for (std::size_t i = 0; i < stored.limits.size(); ++i) {
        if (stored.limits[i]) {
            property.setLimit(StoredComponent::kLimits[i], *stored.limits[i]);
        }
    }
    if (!stored.format.empty()) {
        property.setParameter(CompParam::Format, ValueType::String, Value::ofText(stored.format));
    }
    if (!stored.values.empty()) {
        property.writeValues(valuesFor(property, stored), 0);
    }
}

std::unique_ptr<Component> build(const StoredComponent& stored, std::string_view name) {
    auto component = stored.isList() ? std::make_unique<Component>(Component::Kind::List, name, stored.flags)
                                     : Component::makeProperty(name, stored.type, 1, stored.flags);
    if (!stored.doc.empty()) {
        component->setParameter(CompParam::DocString, ValueType::String, Value::ofText(stored.doc));
    }
    if (!stored.isList()) {
        fillProperty(*component, stored);
    }
    for (const StoredComponent& entry : stored.entries) {
        require(component->entryNamed(entry.name) == nullptr && component->entry(entry.index) == nullptr,
                PropError::InvalidFileContent);
        component->insert(build(entry, entry.name), entry.index);
    }
    return component;
}

}  // namespace

void saveList(ListId list, const Store& store) {
    StoredComponent stored;
    {
        const ExclusiveLock lock;
        stored = snapshot(tree().listById(list), store);
    }
    store.write(toXml(stored));
}

void loadList(ListId list, const Store& store) {
    Text name;
    {
        const SharedLock lock;
        name = tree().listById(list).name();
    }
    const StoredComponent stored = fromXml(store.read());
    const StoredComponent* namesake = findList(stored, *name);
    Loader(store).load(list, namesake != nullptr ? *namesake : stored);
}

CompHandle importList(ListId parent, std::uint16_t index, const Store& store) {
    const StoredComponent stored = fromXml(store.read());
    const ExclusiveLock lock;
    Component& owner = tree().listById(parent);
    // Several cameras may import the same file at once.
    std::string name = stored.name;
    for (int number = 2; owner.entryNamed(name) != nullptr; ++number) {
        name = stored.name + "-" + std::to_string(number);
    }
    return owner.insert(build(stored, name), index).handle();
}

}  // namespace ox::props
