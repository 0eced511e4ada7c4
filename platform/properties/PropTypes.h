// The vocabulary of the property library: handles, values, and the numbers of its flags, information
// items and parameters. README.md says how they behave.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/properties/PropError.h"

namespace ox {

// A component: the id of the list that holds it in the upper half, its index in the lower.
using CompHandle = std::uint32_t;
// The entries of a list: entry i has the handle `id | i`.
using ListId = std::uint32_t;

constexpr CompHandle kRootHandle = 0;
constexpr CompHandle kInvalidHandle = 0xFFFFFFFF;
constexpr CompHandle kListIdMask = 0xFFFF0000;

// Both ask for the lowest free place of a list.
constexpr std::uint16_t kAnyIndex = 0xFFFF;
constexpr std::uint16_t kFirstFreeIndex = 0xFFFE;

// As the last index of a range: up to the last value.
constexpr std::uint32_t kLastValue = 0xFFFFFFFF;

enum class ValueType : std::int32_t { None = 0, Int = 1, Double = 2, Pointer = 3, String = 4, Int64 = 5 };

// A property's type is Property plus its value type.
enum class CompType : std::uint32_t {
    Property = 0x10000,
    IntProperty = 0x10001,
    DoubleProperty = 0x10002,
    PointerProperty = 0x10003,
    StringProperty = 0x10004,
    Int64Property = 0x10005,
    List = 0x20000,
    Method = 0x40000,
};

// Where a property keeps what is not one of its values, which count from 0.
namespace ValueIndex {
enum : int { Max = -1, Min = -2, Step = -3, Default = -4 };
}

// Flags of properties, methods and lists.
namespace CompFlag {
enum : std::uint32_t {
    Read = 0x1,
    Write = 0x2,       // by applications; the module can always write
    FixedCount = 0x4,  // applications cannot change the number of values
    Hidden = 0x10,     // not to be displayed; still accessible and stored
    BitMask = 0x20,    // the value is any combination of the dictionary's values
    Array = 0x40,      // a hint: show the values as a list
    NotStored = 0x80,
    Tunable = 0x100,  // a hint that the library only keeps
    Binary = 0x800,   // a string property whose values are bytes with a length of their own

    ReadWrite = Read | Write,         // 3: the usual list
    ReadOnly = Read | FixedCount,     // 5
    Normal = ReadWrite | FixedCount,  // 7: the usual property
};
}

// For whom a component is meant.
enum class Level : int { Everyone = 0, Advanced = 1, Expert = 2, Developer = 3 };

// What phGetCompInfo can be asked. "Sibling" items search the list that holds the component.
enum class CompInfo : int {
    ListId = 1,
    Owner = 3,
    Source = 4,  // the component that this one derives from
    ValueCount = 6,
    DictionarySize = 7,
    FindSibling = 8,  // in: name
    Exists = 9,
    Name = 11,
    EntryCount = 12,
    NextSibling = 13,
    FirstSibling = 14,
    ChangeStamp = 15,
    HasValue = 17,    // in: value index
    FindByPath = 19,  // in: path below this list, with '/' between the names
    Type = 21,
    HasSibling = 22,  // in: name
    ValueHolder = 23,
    FirstChild = 34,
    BinarySize = 36,  // in: value index
    FirstFreeIndex = 37,
    UserData = 42,
    ChangeHandler = 43,  // the method that was linked first
    Flags = 100,
    Parameter = 101,  // in: a CompParam; the answer has the tag None when it was never set
};

// What phSetCompParam can set. Any other id is kept with its first value.
enum class CompParam : int {
    ValueCount = 6,
    Flags = 20,  // two values: on or off, mask
    DocString = 24,
    Description = 25,
    SuspendHandlers = 26,
    Caption = 31,
    MaxValueCount = 40,  // a hint that the library only keeps
    UserData = 42,
    Level = 45,
    DisplayName = 48,
    Format = 100,  // printf-like display format
};

enum class CallbackKind : int {
    BeforeRead = 1,  // may bring the value up to date
    Validate = 2,    // gets the values that an application wants to write; a negative result refuses them
};

enum class WriteMode : int { Values = 1, Binary = 2 };

// Flags for saving and loading. Others are ignored.
namespace StorageFlag {
enum : std::uint32_t {
    XmlFile = 0,
    Native = 0x1,          // the registry in place of a file
    Volatile = 0x4,        // native only: gone after a restart
    Documentation = 0x40,  // documentation texts too
    Everything = 0x80,     // also what is marked CompFlag::NotStored
    Setting = 0x8000,      // marks the load of an acquisition setting; changes nothing
};
}

// Which registry tree the native store uses.
namespace StorageScope {
enum : std::uint32_t { Machine = 0, User = 1 };
}

// An int lies in the first four bytes.
union ValueSlot {
    std::int64_t i64 = 0;
    std::int32_t i;
    double f;
    void* pointer;
    const char* text;
};

// One argument or answer.
struct TaggedValue {
    ValueType tag = ValueType::None;
    ValueSlot value;

    static TaggedValue ofInt(std::int32_t number) { return {ValueType::Int, {.i64 = number}}; }
    static TaggedValue ofInt64(std::int64_t number) { return {ValueType::Int64, {.i64 = number}}; }
    static TaggedValue ofDouble(double number) { return {ValueType::Double, {.f = number}}; }
    static TaggedValue ofPointer(void* pointer) { return {ValueType::Pointer, {.pointer = pointer}}; }
    static TaggedValue ofText(const char* text) { return {ValueType::String, {.text = text}}; }
    static TaggedValue ofHandle(CompHandle handle) { return ofInt(static_cast<std::int32_t>(handle)); }

    CompHandle handle() const { return static_cast<CompHandle>(value.i); }
};

// Values of one type on their way into or out of a property.
struct ValueArray {
    ValueType type = ValueType::None;
    std::size_t count = 0;
    ValueSlot* slots = nullptr;
};

// A method, change handler or callback. It must not throw.
//
//                    self                      subject                parameters
//   method           the method, as called     the list that holds it the caller's, writable
//   change handler   the method                the linked component   one: the linked component
//   callback         the property              the list that holds it Validate: the new values
//
// The result is an int, or a pointer for a method whose signature begins with 'p'.
using PropFunction = std::intptr_t (*)(CompHandle self, CompHandle subject, const TaggedValue* userValues,
                                       std::size_t userCount, TaggedValue* parameters, std::size_t parameterCount);

struct PropCallback;

}  // namespace ox
