// The module's way to a list, property or method of the property library: a handle with one operation
// for each library call. It is passed by value, may be used from any thread, and turns every failure
// into an exception of PropertyErrors.h. New lists are written with ListBuilder.h.
//
//     const CCompAccess camera = setting.child(SettingEntry::Camera).compFirstChild();
//     const int exposure = camera[CameraEntry::Expose_us].propReadI();
//     const auto mode = camera[CameraEntry::TriggerMode].propReadI<TriggerMode>();
//     camera[CameraEntry::Gain_dB].propWriteF(3.0).setHidden(false);
//
// Mind that operator[], compFind and compHasChild look at a component's SIBLINGS, while child,
// findChild, children and compFindByPath look INSIDE a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Error.h"
#include "platform/properties/PropTypes.h"

namespace ox {

class CCallbackHandle;

// An argument of type T that any integer or enumerator can stand for.
template <class T>
struct IntegerArgument {
    template <class From>
    requires std::is_integral_v<From> || std::is_enum_v<From>
    constexpr IntegerArgument(From from) : value(static_cast<T>(from)) {}

    T value;
};
using EntryIndex = IntegerArgument<std::uint16_t>;
using IntValue = IntegerArgument<int>;

// Values of one type to read or write in one call: `buffer[2].f`.
class ValBuffer {
public:
    ValBuffer(ValueType type, std::size_t count) : m_type(type), m_slots(count) {}

    ValueSlot& operator[](std::size_t index) { return m_slots[index]; }
    const ValueSlot& operator[](std::size_t index) const { return m_slots[index]; }
    std::size_t size() const { return m_slots.size(); }
    ValueArray array() const { return {m_type, m_slots.size(), const_cast<ValueSlot*>(m_slots.data())}; }

private:
    ValueType m_type;
    std::vector<ValueSlot> m_slots;
};

using TranslationDict = std::vector<std::pair<std::string, int>>;

class CCompAccess {
public:
    // The library's root list. It is valid, so a member that means "none yet" starts as invalid().
    constexpr CCompAccess() = default;
    constexpr explicit CCompAccess(CompHandle handle) : m_handle(handle) {}
    static constexpr CCompAccess invalid() { return CCompAccess(kInvalidHandle); }

    constexpr CompHandle hObj() const { return m_handle; }
    constexpr std::uint16_t compIndex() const { return static_cast<std::uint16_t>(m_handle); }
    constexpr bool operator==(const CCompAccess&) const = default;
    bool compIsValid() const noexcept;

    // Among the siblings

    // The entry at that index of the list that holds this component; invalid when there is none.
    CCompAccess operator[](EntryIndex index) const;
    // Throws EComponentNotFound.
    CCompAccess compFind(const std::string& name) const;
    // Whether compFind would succeed; false for the invalid "first child" of an empty list.
    bool compHasChild(const std::string& name) const;
    CCompAccess compGetParam3() const;   // the list that holds this component
    CCompAccess compGetParam13() const;  // the next sibling; invalid after the last
    CCompAccess compGetParam14() const;  // the first sibling

    // Inside a list

    CCompAccess child(EntryIndex index) const;             // invalid when there is none
    CCompAccess findChild(const std::string& name) const;  // invalid when there is none
    std::vector<CCompAccess> children() const;             // a snapshot, in index order
    CCompAccess compFirstChild() const;                    // invalid for an empty list
    // "HDRControl/HDRKneePoints". Throws EComponentNotFound, as does the next.
    CCompAccess compFindByPath(const std::string& path) const;
    CCompAccess compFindByName(const std::string& name, int reserved = 0, int maxDepth = -1) const;
    int compGetParam12() const;  // the number of entries
    std::uint16_t compFirstFreeIndex() const;
    ListId compGetListID() const;

    // Information

    std::string name() const;
    CompType type() const;
    bool isList() const { return type() == CompType::List; }
    std::uint32_t flags() const;
    bool isHidden() const { return (flags() & CompFlag::Hidden) != 0; }
    bool isWritable() const { return (flags() & CompFlag::Write) != 0; }
    Level level() const;
    // The documentation, description, caption, display name or format; empty when never set.
    std::string textParam(CompParam parameter) const;
    // The change stamp: it moves whenever something in or below the component changes, is never 0
    // or 0xFFFFFFFF, and two lists of which neither holds the other never show the same one.
    std::uint32_t compGetInfo15() const;
    CCompAccess compGetParam23() const;   // where the value is held: here, or in the source it is inherited from
    std::int64_t compGetParam42() const;  // what compSetParam42 has set
    CCompAccess compGetParam43() const;   // the change handler; invalid when there is none
    TaggedValue compGetInfo(CompInfo item, const TaggedValue* in = nullptr, std::size_t inCount = 0) const;

    // Parameters. Like all setters they return the accessor, for chaining.

    CCompAccess compSetDocString(const std::string& text) const;
    CCompAccess compSetDescription(const std::string& text) const;
    CCompAccess compSetParam31S(const std::string& caption) const;
    CCompAccess compSetParam42(void* userData) const;
    CCompAccess compSetParam45(IntValue level) const;
    CCompAccess setDisplayName(const std::string& text) const;
    CCompAccess compModifyFlags(bool on, std::uint32_t mask) const;
    CCompAccess setHidden(bool hidden) const { return compModifyFlags(hidden, CompFlag::Hidden); }
    CCompAccess setWritable(bool writable) const { return compModifyFlags(writable, CompFlag::Write); }
    CCompAccess setValCount(std::size_t count) const;
    CCompAccess compSetParam(CompParam parameter, const TaggedValue* values, std::size_t count) const;
    CCompAccess compSetParam(CompParam parameter, TaggedValue value) const {
        return compSetParam(parameter, &value, 1);
    }

    // Creating entries in this list; each returns the new one.

    CCompAccess propRegister(const std::string& name, ValueType type, std::uint32_t flags = CompFlag::Normal,
                             std::size_t valueCount = 1, const std::string& format = {},
                             EntryIndex index = kAnyIndex) const;
    CCompAccess methRegister(const std::string& name, PropFunction function, const TaggedValue* userValues,
                             std::size_t userCount, std::uint32_t flags = CompFlag::Read,
                             EntryIndex index = kAnyIndex) const;
    CCompAccess listRegister(const std::string& name, int sizeHint = 0, std::uint32_t flags = CompFlag::ReadWrite,
                             EntryIndex index = kAnyIndex) const;
    // An independent copy of a list; an empty name keeps the source's. See also CComponentList::AddCopy.
    CCompAccess compCreateFromSource(CCompAccess source, const std::string& name = {},
                                     EntryIndex index = kAnyIndex) const;
    // A new list with the content of a list file. The caller deletes it with compDelete.
    CCompAccess compCreate116(const std::string& fileName, std::uint32_t storageFlags = kImportFlags,
                              std::uint32_t scope = StorageScope::Machine, EntryIndex index = kAnyIndex) const;
    // Takes over `list`: it is deleted when it cannot be attached.
    CCompAccess listAttach(ListId parent, ListId list, const std::string& name, EntryIndex index) const;

    void compDelete() const;  // this list, with everything in it
    void compDeleteEntry(EntryIndex index) const;

    void listLoad(const std::string& name, std::uint32_t storageFlags, std::uint32_t scope) const;
    void listSave(const std::string& name, std::uint32_t storageFlags, std::uint32_t scope) const;

    // Reading. An index counts from 0 or is one of ValueIndex; reading a limit that is not set throws.

    template <class T = int>  // any integer, bool or enumeration
    T propReadI(int index = 0) const {
        return static_cast<T>(readSlot(ValueType::Int, index).i);
    }
    std::int64_t propReadI64(int index = 0) const { return readSlot(ValueType::Int64, index).i64; }
    double propReadF(int index = 0) const { return readSlot(ValueType::Double, index).f; }
    void* propReadP(int index = 0) const { return readSlot(ValueType::Pointer, index).pointer; }
    std::string propReadS(int index = 0) const;
    void propReadVals(ValBuffer& buffer, int firstIndex = 0) const;
    void propReadIVector(std::vector<int>& values, std::uint32_t firstIndex = 0,
                         std::uint32_t lastIndex = kLastValue) const;
    // A value of any type as text. Without a format: its dictionary name, else through its own format.
    std::string propReadFormatted(const std::string& format = {}, int index = 0) const;
    std::string propReadValuesText(const std::string& format = {}, const std::string& separator = {},
                                   std::uint32_t firstIndex = 0, std::uint32_t lastIndex = kLastValue,
                                   std::uint32_t reserved = 0) const;
    std::size_t propBinarySize(int index = 0) const;
    // `size` must be at least propBinarySize.
    void propReadBinary(void* destination, std::size_t size, int index = 0) const;
    // The whole binary value, safely even while another thread replaces it.
    std::vector<std::uint8_t> propReadBytes(int index = 0) const;
    int valCount() const;
    bool propHasValue(int index) const;
    int propMinI() const;  // the smallest int when there is no limit
    int propMaxI() const;  // the largest int when there is no limit
    // Whether an application could write the value.
    bool propAccepts(IntValue value) const;
    // The object that a method was registered with.
    void readPointer(void*& pointer) const;

    // Writing, as the owner: only the limits can refuse, and writing past the end adds values. Change
    // handlers have run when the call returns.

    CCompAccess propWriteI(IntValue value, int index = 0) const;
    CCompAccess propWriteI64(std::int64_t value, int index = 0) const;
    CCompAccess propWriteF(double value, int index = 0) const;
    CCompAccess propWriteP(void* value, int index = 0) const;
    // Text is converted to the property's type; a dictionary name stands for its value.
    CCompAccess propWriteS(const std::string& value, int index = 0) const;
    CCompAccess propWriteVal(const void* data, std::size_t size, int index = 0) const;  // one binary value
    // These never shorten the array: setValCount does.
    CCompAccess propWriteIVector(const std::vector<int>& values, int firstIndex = 0) const;
    CCompAccess propWriteStrings(const std::vector<std::string>& values, int firstIndex = 0) const;
    CCompAccess propWriteVals(const ValBuffer& buffer, int firstIndex = 0, WriteMode mode = WriteMode::Values,
                              const TaggedValue* extras = nullptr, std::size_t extraCount = 0) const;

    // Dictionaries

    // A name that is there already takes the new value.
    CCompAccess propAddTranslationEntry(const std::string& name, IntValue value) const;
    CCompAccess propClearTranslationDict() const;
    int propTranslationDictSize() const;
    void propGetTranslationDict(TranslationDict& dictionary) const;

    // Handlers; see ObjectHandler.h

    // Makes `method` a change handler of this property, or of everything inside this list.
    CCompAccess compLink(CCompAccess method, int reserved = 0) const;
    CCompAccess compAttachCallback(const CCallbackHandle& callback) const;
    CCompAccess compDetachCallback(const CCallbackHandle& callback) const;

    // Throws the exception that stands for a result code of the library.
    [[noreturn]] void throwException(int code, const std::string& context = {}) const;

    static constexpr std::uint32_t kImportFlags = 40;

private:
    CCompAccess check(int code) const;
    CCompAccess check(int code, const std::string& context) const;
    CCompAccess related(CompInfo item) const;
    CCompAccess lookUp(CompInfo item, const std::string& name) const;
    ValueSlot readSlot(ValueType type, int index) const;
    CCompAccess writeSlot(TaggedValue value, int index) const;

    CompHandle m_handle = kRootHandle;
};

struct CComponentList {
    // Adds to `list` a list derived from `source`: it follows the source's values, limits,
    // dictionaries, flags, handlers and new entries until it overrides them. An empty name keeps the
    // source's.
    static CCompAccess AddCopy(CCompAccess list, CCompAccess source, const std::string& name = {},
                               EntryIndex index = kAnyIndex);
};

using ComponentFunctor = std::function<void(CCompAccess)>;

// Applies the functor to `root`, then to everything inside it: entries in order, a nested list after
// its own entries. Does nothing for an invalid root.
void forEachComponent(CCompAccess root, const ComponentFunctor& functor);

}  // namespace ox
