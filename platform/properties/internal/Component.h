// A list, property or method, and how it inherits.
//
// A derived list mirrors its source entry by entry, and every component holds its complete state: a
// change is pushed down to the components that have not overridden it. So a read never follows a
// chain, and a source can go at any time.
//
// The const members need the tree's lock shared, the others exclusive.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/properties/internal/Value.h"

namespace ox::props {

// A function of a client, with what it was registered with.
struct Target {
    PropFunction function = nullptr;
    std::vector<TaggedValue> userValues;
    CompHandle method = kInvalidHandle;  // methods only
    std::optional<CallbackKind> kind;    // callbacks only
};

// Targets are linked weakly: one that has been deleted is simply no longer called.
using Links = std::vector<std::weak_ptr<const Target>>;

struct Parameter {
    CompParam id;
    ValueType type;
    Value value;
    bool own;
};

class Component {
public:
    static constexpr std::size_t kMostValues = std::size_t{1} << 24;

    enum class Kind { List, Property, Method };
    enum class Relation { Independent, Derived, Mirrored };

    Component(Kind kind, std::string_view name, std::uint32_t flags);
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component();

    static std::unique_ptr<Component> makeProperty(std::string_view name, ValueType type, std::size_t count,
                                                   std::uint32_t flags);
    static std::unique_ptr<Component> makeMethod(std::string_view name, Target target, std::uint32_t flags);
    // Mirrored: derived, and deleted together with the source entry.
    std::unique_ptr<Component> clone(std::string_view name, Relation relation);

    Kind kind() const { return m_kind; }
    bool isList() const { return m_kind == Kind::List; }
    const Text& name() const { return m_name; }
    CompHandle handle() const { return m_handle; }
    std::uint16_t index() const { return static_cast<std::uint16_t>(m_handle); }
    Component* owner() const { return m_owner; }
    const Component* source() const { return m_source; }
    std::uint32_t stamp() const { return m_stamp.load(std::memory_order_acquire); }

    std::uint32_t flags() const { return m_flags; }
    bool hasFlag(std::uint32_t flag) const { return (m_flags & flag) != 0; }
    // Whether modifyFlags would have nothing to do.
    bool ownsFlags(bool on, std::uint32_t mask) const {
        return (m_ownFlags & mask) == mask && (m_flags & mask) == (on ? mask : 0);
    }
    void modifyFlags(bool on, std::uint32_t mask);

    const Parameter* parameter(CompParam id) const;
    std::string_view textParameter(CompParam id) const;
    void setParameter(CompParam id, ValueType type, const Value& value);

    // Lists

    ListId listId() const { return m_entries->id; }
    std::size_t entryCount() const { return m_entries->byName.size(); }
    Component* entry(std::size_t index) const {
        return index < m_entries->places.size() ? m_entries->places[index].get() : nullptr;
    }
    Component* entryNamed(std::string_view name) const;
    Component* firstEntryFrom(std::size_t index) const;
    Component* nextSibling() const { return m_owner != nullptr ? m_owner->firstEntryFrom(index() + 1U) : nullptr; }
    std::uint16_t firstFreeIndex() const;
    // On a Failure the caller keeps the entry.
    Component& insert(std::unique_ptr<Component>&& added, std::uint16_t index);
    void erase(Component& erased);
    void becomeRoot() { m_handle = kRootHandle; }

    // Properties

    ValueType valueType() const { return m_type; }
    std::size_t valueCount() const { return m_values.size(); }
    bool hasValue(int index) const;
    Value value(int index) const;
    const std::optional<Value>& limit(int index) const { return m_limits[limitPlace(index)].value; }
    const Component& valueHolder() const;
    const std::shared_ptr<const Dictionary>& dictionary() const { return m_dictionary; }

    // Each returns whether the values have changed.
    bool writeValues(std::span<const Value> values, std::size_t first);
    bool resize(std::size_t count);
    // The common writes, which need the lock only shared: the same values again, or one number that
    // nothing inherits. No answer for any other.
    std::optional<bool> tryWriteShared(std::span<const Value> values, std::size_t first) const;
    // Follows the source again, if its values are the same.
    void inheritValuesIfEqual();

    void setLimit(int index, const Value& value);
    void setDictionary(Dictionary dictionary);

    // Methods, handlers and callbacks

    const std::shared_ptr<Target>& target() const { return m_target; }
    const Links& links() const { return m_links; }
    void link(const std::shared_ptr<const Target>& target);
    void unlink(const Target* target);

    struct Suspension {
        unsigned depth = 0;
        mutable std::atomic<bool> sawChange = false;
    };
    Suspension& suspension() { return m_suspension; }
    const Suspension& suspension() const { return m_suspension; }

private:
    struct Entries {
        ListId id = 0;
        std::vector<std::unique_ptr<Component>> places;
        std::unordered_map<std::string_view, Component*> byName;
        std::size_t firstFree = 0;
    };
    struct Limit {
        std::optional<Value> value;
        bool own = false;
    };

    static std::size_t limitPlace(int index) { return static_cast<std::size_t>(-1 - index); }

    template <class Inherits, class Change>
    void spread(const Inherits& inherits, const Change& change);
    void touch() const;
    void spreadFlags(std::uint32_t flags, std::uint32_t mask);
    void spreadValues(std::size_t first, std::size_t count);
    Value initialValue() const;
    void refreshUnwritten();
    std::int64_t bitsAt(std::size_t index) const;

    Component& place(std::unique_ptr<Component>&& added, std::size_t index);
    void mirror(Component& added);
    bool feeds(const Component& tree) const;
    void bequeath();

    const Kind m_kind;
    const Text m_name;
    CompHandle m_handle = kInvalidHandle;
    Component* m_owner = nullptr;
    mutable std::atomic<std::uint32_t> m_stamp = 0;

    Component* m_source = nullptr;
    bool m_mirrored = false;
    std::vector<Component*> m_derived;

    std::uint32_t m_flags;
    std::uint32_t m_ownFlags = 0;
    std::vector<Parameter> m_parameters;
    Links m_links;
    Suspension m_suspension;

    ValueType m_type = ValueType::None;
    mutable std::vector<Value> m_values;  // under the shared lock, `bits` is accessed atomically
    bool m_written = false;
    bool m_ownValues = false;
    std::array<Limit, 4> m_limits;
    std::shared_ptr<const Dictionary> m_dictionary;  // null when empty
    bool m_ownDictionary = false;

    std::unique_ptr<Entries> m_entries;
    std::shared_ptr<Target> m_target;
};

}  // namespace ox::props
