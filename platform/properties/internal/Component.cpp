#include "platform/properties/internal/Component.h"

#include <algorithm>
#include <utility>

#include "platform/properties/internal/Failure.h"
#include "platform/properties/internal/Tree.h"

namespace ox::props {

Component::Component(Kind kind, std::string_view name, std::uint32_t flags)
    : m_kind(kind), m_name(makeText(std::string(name))), m_flags(flags) {
    if (isList()) {
        m_entries = std::make_unique<Entries>();
        m_entries->id = tree().enlist(*this);
    }
    touch();
}

Component::~Component() {
    bequeath();
    if (isList()) {
        tree().delist(m_entries->id);
    }
}

std::unique_ptr<Component> Component::makeProperty(std::string_view name, ValueType type, std::size_t count,
                                                   std::uint32_t flags) {
    require(type >= ValueType::Int && type <= ValueType::Int64, PropError::InvalidValueType);
    require(count <= kMostValues, PropError::ValIDOutOfBounds);
    auto property = std::make_unique<Component>(Kind::Property, name, flags);
    property->m_type = type;
    property->m_values.resize(count);
    return property;
}

std::unique_ptr<Component> Component::makeMethod(std::string_view name, Target target, std::uint32_t flags) {
    auto method = std::make_unique<Component>(Kind::Method, name, flags);
    method->m_target = std::make_shared<Target>(std::move(target));
    return method;
}

std::unique_ptr<Component> Component::clone(std::string_view name, Relation relation) {
    auto copy = std::make_unique<Component>(m_kind, name, m_flags);
    copy->m_links = m_links;
    copy->m_type = m_type;
    copy->m_values = m_values;
    copy->m_written = m_written;
    copy->m_dictionary = m_dictionary;
    for (const Parameter& parameter : m_parameters) {
        copy->m_parameters.push_back({parameter.id, parameter.type, parameter.value, false});
    }
    for (std::size_t i = 0; i < m_limits.size(); ++i) {
        copy->m_limits[i].value = m_limits[i].value;
    }
    if (m_target) {
        copy->m_target = std::make_shared<Target>(*m_target);
    }
    if (relation != Relation::Independent) {
        m_derived.push_back(copy.get());
        copy->m_source = this;
        copy->m_mirrored = relation == Relation::Mirrored;
    }
    if (isList()) {
        const Relation ofEntries = relation == Relation::Independent ? relation : Relation::Mirrored;
        for (Component* entry = firstEntryFrom(0); entry != nullptr; entry = entry->nextSibling()) {
            copy->place(entry->clone(*entry->m_name, ofEntries), entry->index());
        }
    }
    return copy;
}

// What derives from a component that goes keeps its state, and follows the next source up in
// whatever both of them inherited.
void Component::bequeath() {
    for (Component* heir : m_derived) {
        heir->m_source = m_source;
        heir->m_mirrored = heir->m_mirrored && m_mirrored;
        heir->m_ownFlags |= m_ownFlags;
        heir->m_ownValues |= m_ownValues;
        heir->m_ownDictionary |= m_ownDictionary;
        for (std::size_t i = 0; i < m_limits.size(); ++i) {
            heir->m_limits[i].own |= m_limits[i].own;
        }
        for (Parameter& inherited : heir->m_parameters) {
            const Parameter* mine = parameter(inherited.id);
            inherited.own |= mine != nullptr && mine->own;
        }
    }
    if (m_source != nullptr) {
        std::erase(m_source->m_derived, this);
        m_source->m_derived.insert(m_source->m_derived.end(), m_derived.begin(), m_derived.end());
    }
}

// Every touch draws a number of its own. Two settings that inherit one change must not end up with
// the same stamp, or a request that moves from one to the other would notice nothing.
void Component::touch() const {
    const std::uint32_t stamp = tree().nextStamp();
    // The root is left out: every thread would write to it.
    for (const Component* each = this; each != nullptr && each->m_handle != kRootHandle; each = each->m_owner) {
        each->m_stamp.store(stamp, std::memory_order_release);
    }
}

// Applies `change`, which tells whether it made a difference, here and wherever it is inherited.
template <class Inherits, class Change>
void Component::spread(const Inherits& inherits, const Change& change) {
    if (change(*this)) {
        touch();
    }
    for (Component* heir : m_derived) {
        if (inherits(*heir)) {
            heir->spread(inherits, change);
        }
    }
}

void Component::modifyFlags(bool on, std::uint32_t mask) {
    m_ownFlags |= mask;
    spreadFlags(on ? mask : 0, mask);
}

void Component::spreadFlags(std::uint32_t flags, std::uint32_t mask) {
    const std::uint32_t wanted = (m_flags & ~mask) | (flags & mask);
    if (wanted == m_flags) {
        return;
    }
    m_flags = wanted;
    touch();
    for (Component* heir : m_derived) {
        heir->spreadFlags(flags, mask & ~heir->m_ownFlags);
    }
}

const Parameter* Component::parameter(CompParam id) const {
    const auto found = std::ranges::find(m_parameters, id, &Parameter::id);
    return found != m_parameters.end() ? &*found : nullptr;
}

std::string_view Component::textParameter(CompParam id) const {
    const Parameter* found = parameter(id);
    return found != nullptr ? found->value.asText() : std::string_view();
}

void Component::setParameter(CompParam id, ValueType type, const Value& value) {
    const auto inherits = [id](const Component& heir) {
        const Parameter* found = heir.parameter(id);
        return found == nullptr || !found->own;
    };
    spread(inherits, [&](Component& each) {
        const Parameter wanted{id, type, value, &each == this};
        const auto found = std::ranges::find(each.m_parameters, id, &Parameter::id);
        if (found == each.m_parameters.end()) {
            each.m_parameters.push_back(wanted);
            return true;
        }
        const Parameter before = std::exchange(*found, wanted);
        return before.type != type || before.value != value;
    });
}

Component* Component::entryNamed(std::string_view name) const {
    const auto found = m_entries->byName.find(name);
    return found != m_entries->byName.end() ? found->second : nullptr;
}

Component* Component::firstEntryFrom(std::size_t index) const {
    for (; index < m_entries->places.size(); ++index) {
        if (m_entries->places[index]) {
            return m_entries->places[index].get();
        }
    }
    return nullptr;
}

std::uint16_t Component::firstFreeIndex() const {
    return m_entries->firstFree < kFirstFreeIndex ? static_cast<std::uint16_t>(m_entries->firstFree) : kAnyIndex;
}

Component& Component::insert(std::unique_ptr<Component>&& added, std::uint16_t index) {
    if (index >= kFirstFreeIndex) {
        index = firstFreeIndex();
    }
    require(entryNamed(*added->m_name) == nullptr, PropError::ComponentAlreadyRegistered);
    require(index != kAnyIndex && entry(index) == nullptr, PropError::ListEntryOccupied);
    require(!feeds(*added), PropError::IncompatibleComponents);

    Component& placed = place(std::move(added), index);
    try {
        mirror(placed);
    } catch (...) {
        erase(placed);
        throw;
    }
    return placed;
}

// Whether an entry added here would show up inside `tree`. Adding `tree` itself would then never end.
bool Component::feeds(const Component& tree) const {
    for (const Component* each = this; each != nullptr; each = each->m_owner) {
        if (each == &tree) {
            return true;
        }
    }
    return std::ranges::any_of(m_derived, [&](const Component* heir) { return heir->feeds(tree); });
}

Component& Component::place(std::unique_ptr<Component>&& added, std::size_t index) {
    Entries& entries = *m_entries;
    if (index >= entries.places.size()) {
        entries.places.resize(index + 1);
    }
    Component& placed = *added;
    entries.byName.emplace(*placed.m_name, &placed);
    entries.places[index] = std::move(added);
    while (entry(entries.firstFree) != nullptr) {
        ++entries.firstFree;
    }
    placed.m_owner = this;
    placed.m_handle = entries.id | static_cast<CompHandle>(index);
    if (placed.m_target) {
        placed.m_target->method = placed.m_handle;
    }
    touch();
    return placed;
}

// A derived list's own entry wins, by name and by place.
void Component::mirror(Component& added) {
    for (Component* heir : m_derived) {
        const std::uint16_t index = heir->entry(added.index()) == nullptr ? added.index() : heir->firstFreeIndex();
        if (heir->entryNamed(*added.m_name) == nullptr && index != kAnyIndex) {
            heir->mirror(heir->place(added.clone(*added.m_name, Relation::Mirrored), index));
        }
    }
}

void Component::erase(Component& erased) {
    // Erasing one heir can take others with it, so the search starts afresh each time.
    for (;;) {
        const auto heir = std::ranges::find_if(erased.m_derived, &Component::m_mirrored);
        if (heir == erased.m_derived.end()) {
            break;
        }
        (*heir)->m_owner->erase(**heir);
    }
    const std::size_t index = erased.index();
    m_entries->byName.erase(*erased.m_name);
    m_entries->places[index].reset();
    m_entries->firstFree = std::min(m_entries->firstFree, index);
    touch();
}

std::int64_t Component::bitsAt(std::size_t index) const {
    return std::atomic_ref(m_values[index].bits).load(std::memory_order_acquire);
}

bool Component::hasValue(int index) const {
    if (index < 0) {
        return index >= ValueIndex::Default && limit(index).has_value();
    }
    return static_cast<std::size_t>(index) < m_values.size();
}

Value Component::value(int index) const {
    require(hasValue(index), PropError::ValIDOutOfBounds);
    if (index < 0) {
        return *limit(index);
    }
    const auto place = static_cast<std::size_t>(index);
    return {bitsAt(place), m_values[place].text};
}

const Component& Component::valueHolder() const {
    const Component* holder = this;
    while (!holder->m_ownValues && holder->m_source != nullptr) {
        holder = holder->m_source;
    }
    return *holder;
}

Value Component::initialValue() const {
    return limit(ValueIndex::Default).value_or(Value{m_dictionary ? m_dictionary->front().value : 0});
}

void Component::refreshUnwritten() {
    if (!m_written) {
        std::ranges::fill(m_values, initialValue());
    }
}

bool Component::writeValues(std::span<const Value> values, std::size_t first) {
    const std::size_t end = first + values.size();
    const bool grows = end > m_values.size();
    if (grows) {
        m_values.resize(end, initialValue());
    }
    const auto target = m_values.begin() + static_cast<std::ptrdiff_t>(first);
    const bool changed = grows || !std::equal(values.begin(), values.end(), target);
    std::ranges::copy(values, target);
    m_written = true;
    m_ownValues = true;
    if (changed) {
        touch();
    }
    spreadValues(first, values.size());
    return changed;
}

bool Component::resize(std::size_t count) {
    require(count <= kMostValues, PropError::ValIDOutOfBounds);
    if (count == m_values.size()) {
        return false;
    }
    m_values.resize(count, initialValue());
    m_ownValues = true;
    touch();
    spreadValues(0, count);
    return true;
}

// Only the given range differs from what the heirs had, unless the size or the written state does.
void Component::spreadValues(std::size_t first, std::size_t count) {
    for (Component* heir : m_derived) {
        if (heir->m_ownValues) {
            continue;
        }
        const bool resized = heir->m_values.size() != m_values.size();
        const bool whole = resized || !heir->m_written;
        const auto range = whole ? std::span(m_values) : std::span(m_values).subspan(first, count);
        heir->m_values.resize(m_values.size());
        const auto target = heir->m_values.begin() + (range.data() - m_values.data());
        const bool changed = resized || !std::equal(range.begin(), range.end(), target);
        std::ranges::copy(range, target);
        heir->m_written = m_written;
        heir->refreshUnwritten();
        if (changed) {
            heir->touch();
        }
        heir->spreadValues(first, count);
    }
}

std::optional<bool> Component::tryWriteShared(std::span<const Value> values, std::size_t first) const {
    if (!m_ownValues || !m_written || first + values.size() > m_values.size()) {
        return std::nullopt;
    }
    std::size_t same = 0;
    while (same < values.size() && value(static_cast<int>(first + same)) == values[same]) {
        ++same;
    }
    if (same == values.size()) {
        return false;
    }
    if (values.size() != 1 || m_type == ValueType::String || !std::ranges::all_of(m_derived, &Component::m_ownValues)) {
        return std::nullopt;
    }
    if (std::atomic_ref(m_values[first].bits).exchange(values[0].bits, std::memory_order_acq_rel) == values[0].bits) {
        return false;
    }
    touch();
    return true;
}

void Component::inheritValuesIfEqual() {
    if (m_source != nullptr && m_source->m_values == m_values) {
        m_ownValues = false;
        m_source->spreadValues(0, 0);
    }
}

void Component::setLimit(int index, const Value& value) {
    const std::size_t place = limitPlace(index);
    m_limits[place].own = true;
    spread([place](const Component& heir) { return !heir.m_limits[place].own; },
           [&](Component& each) {
               const bool changed = std::exchange(each.m_limits[place].value, value) != value;
               each.refreshUnwritten();
               return changed;
           });
}

void Component::setDictionary(Dictionary dictionary) {
    const auto shared = dictionary.empty() ? nullptr : std::make_shared<const Dictionary>(std::move(dictionary));
    m_ownDictionary = true;
    spread([](const Component& heir) { return !heir.m_ownDictionary; },
           [&](Component& each) {
               const bool changed = std::exchange(each.m_dictionary, shared) != shared;
               each.refreshUnwritten();
               return changed;
           });
}

void Component::link(const std::shared_ptr<const Target>& target) {
    std::erase_if(m_links, [](const auto& link) { return link.expired(); });
    if (std::ranges::none_of(m_links, [&](const auto& link) { return link.lock() == target; })) {
        m_links.push_back(target);
    }
    for (Component* heir : m_derived) {
        heir->link(target);
    }
}

void Component::unlink(const Target* target) {
    std::erase_if(m_links, [target](const auto& link) { return link.lock().get() == target; });
    for (Component* heir : m_derived) {
        heir->unlink(target);
    }
}

}  // namespace ox::props
