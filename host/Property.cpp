/*
 * Wraps the property library's C calls, which report by code and fill caller-supplied slots, in
 * Component, LibraryScope and OwnList. Reads that need an answer go through info or check and
 * throw a HostError; lookups treat a failed call as "nothing there" and return an empty result;
 * writeTexts and call hand the code back to the caller. A Component works through its handle
 * alone, so each query asks the library afresh. Texts that the library lends are copied while a
 * LibraryScope is open.
 */
#include "host/Property.h"

#include <cstring>

#include "host/HostError.h"
#include "platform/properties/PropHandling.h"

namespace oxsphere {

using namespace ox;

namespace {

// Builds messages such as "cannot read Width: not found" from what, the component's name and the
// code.
void check(int code, const Component& component, const char* what) {
    if (code != PropError::None) {
        std::string name;
        try {
            // Asking for the name can fail for the same reason as the call being reported. The
            // inner error is dropped so that the original code still reaches the user.
            name = component.name();
        } catch (const HostError&) {
            name = "component";
        }
        throw HostError(std::string(what) + " " + name + ": " + describeCode(code));
    }
}

// Doubles the buffer until the text fits: one of 700 characters is tried with 256, 512 and then
// 1024. Any code other than InputBufferTooSmall ends the loop through check, which throws.
template <class Read>
std::string growingText(const Component& component, const Read& read) {
    for (std::size_t room = 256;; room *= 2) {
        std::vector<char> buffer(room);
        // Set again on each pass, because read gets it by pointer and may change it.
        std::size_t size = room;
        const int result = read(buffer.data(), &size);
        if (result == PropError::None) {
            return buffer.data();
        }
        if (result != PropError::InputBufferTooSmall) {
            check(result, component, "cannot read");
        }
    }
}

}  // namespace

// The phrases follow a name and a colon, so they are sentence endings. A code without a phrase
// keeps its number.
std::string describeCode(int code) {
    switch (code) {
        case PropError::NoReadRights:
            return "cannot be read";
        case PropError::NoWriteRights:
            return "cannot be written";
        case PropError::NoModifySizeRights:
            return "takes no more values";
        case PropError::InvalidValue:
            return "not one of the allowed values";
        case PropError::InvalidValueType:
            return "a value of the wrong type";
        case PropError::ValTooLarge:
            return "value too large";
        case PropError::ValTooSmall:
            return "value too small";
        case PropError::ComponentNotFound:
            return "not found";
        case PropError::CantAccessData:
            return "cannot access the data";
        case PropError::InvalidParameterList:
            return "wrong arguments";
        case PropError::WrongParamCount:
            return "wrong number of arguments";
        case PropError::ValidationFailed:
            return "refused";
        default:
            return "error " + std::to_string(code);
    }
}

// Must not report through check: check asks for the name, name calls info, and a component that
// fails every query would recurse without end.
TaggedValue Component::info(CompInfo item, const TaggedValue* in, std::size_t inCount) const {
    TaggedValue answer;
    const int result = phGetCompInfo(m_handle, item, in, inCount, &answer, 1);
    if (result != PropError::None) {
        throw HostError("component 0x" + std::to_string(m_handle) + ": " + describeCode(result));
    }
    return answer;
}

// Never throws for a failed query; it counts as "does not exist". An invalid handle is answered
// without asking the library.
bool Component::exists() const {
    TaggedValue answer;
    return m_handle != kInvalidHandle && phGetCompInfo(m_handle, CompInfo::Exists, nullptr, 0, &answer, 1) == 0 &&
           answer.value.i != 0;
}

std::string Component::name() const {
    // Stays open until the text has been copied into the returned string, since locals are
    // destroyed only after the return value is built. A null text becomes an empty string.
    const LibraryScope scope;
    const TaggedValue answer = info(CompInfo::Name);
    return answer.value.text != nullptr ? answer.value.text : "";
}

CompType Component::type() const {
    return static_cast<CompType>(info(CompInfo::Type).value.i);
}

std::uint32_t Component::flags() const {
    return static_cast<std::uint32_t>(info(CompInfo::Flags).value.i);
}

// Follows the sibling chain from the first child, in the library's order. A failed query for the
// first child gives an empty list, and a later failure keeps the children found so far.
std::vector<Component> Component::children() const {
    std::vector<Component> all;
    TaggedValue first;
    if (phGetCompInfo(m_handle, CompInfo::FirstChild, nullptr, 0, &first, 1) != 0) {
        return all;
    }
    for (Component each(first.handle()); each.exists();) {
        all.push_back(each);
        TaggedValue next;
        if (phGetCompInfo(each.handle(), CompInfo::NextSibling, nullptr, 0, &next, 1) != 0) {
            break;
        }
        each = Component(next.handle());
    }
    return all;
}

// Looks at direct children only and returns the first exact match; find is the one that takes a
// path.
std::optional<Component> Component::child(const std::string& name) const {
    for (const Component& each : children()) {
        if (each.name() == name) {
            return each;
        }
    }
    return std::nullopt;
}

std::optional<Component> Component::find(const std::string& path) const {
    const TaggedValue in = TaggedValue::ofText(path.c_str());
    TaggedValue answer;
    if (phGetCompInfo(m_handle, CompInfo::FindByPath, &in, 1, &answer, 1) != PropError::None) {
        return std::nullopt;
    }
    const Component found(answer.handle());
    // A successful lookup may still yield a handle that does not exist, so both cases end as
    // nullopt.
    return found.exists() ? std::optional(found) : std::nullopt;
}

int Component::valueCount() const {
    return info(CompInfo::ValueCount).value.i;
}

std::string Component::valueText(int index) const {
    // Binary values must branch off first, because growingText stops at the first zero byte.
    if ((flags() & CompFlag::Binary) != 0) {
        return binaryText(index);
    }
    return growingText(*this, [&](char* buffer, std::size_t* size) {
        return phReadValueText(m_handle, nullptr, buffer, size, index);
    });
}

// Bytes are shown as hexadecimal digits, two to a byte: as text they could be anything, even control characters.
std::string Component::binaryText(int index) const {
    const TaggedValue in = TaggedValue::ofInt(index);
    const auto size = static_cast<std::size_t>(info(CompInfo::BinarySize, &in, 1).value.i);
    std::vector<unsigned char> bytes(size);
    // With no bytes there is nothing to read, and data() of an empty vector may be null.
    if (size > 0) {
        check(phReadBinary(m_handle, bytes.data(), bytes.size(), index), *this, "cannot read");
    }
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * size);
    for (const unsigned char byte : bytes) {
        // High half first: 0x4F gives "4" and then "F".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::vector<std::string> Component::valueTexts() const {
    std::vector<std::string> texts;
    // The count is read once, before the loop. One unreadable value throws and discards the texts
    // gathered so far.
    for (int index = 0, count = valueCount(); index < count; ++index) {
        texts.push_back(valueText(index));
    }
    return texts;
}

std::vector<std::pair<std::string, std::int64_t>> Component::dictionary() const {
    // Covers the copying loop below as well, because the name slots hold only pointers to text.
    const LibraryScope scope;
    std::vector<std::pair<std::string, std::int64_t>> entries;
    TaggedValue size;
    if (phGetCompInfo(m_handle, CompInfo::DictionarySize, nullptr, 0, &size, 1) != 0 || size.value.i <= 0) {
        return entries;
    }
    // Two parallel arrays of equal length: the name at i belongs to the value at i. The ValueArray
    // objects only point into these vectors, which must not be resized before the call.
    std::vector<ValueSlot> names(static_cast<std::size_t>(size.value.i));
    std::vector<ValueSlot> values(names.size());
    const ValueArray nameArray{ValueType::String, names.size(), names.data()};
    const ValueArray valueArray{ValueType::Int64, values.size(), values.data()};
    if (phGetTranslations(m_handle, &nameArray, &valueArray) != 0) {
        return entries;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries.emplace_back(names[i].text != nullptr ? names[i].text : "", values[i].i64);
    }
    return entries;
}

// Here index selects a limit, not an ordinary value. A limit that is absent or cannot be read
// gives nullopt, also when its text does not fit the fixed buffer.
std::optional<std::string> Component::limitText(int index) const {
    TaggedValue has;
    const TaggedValue in = TaggedValue::ofInt(index);
    if (phGetCompInfo(m_handle, CompInfo::HasValue, &in, 1, &has, 1) != 0 || has.value.i == 0) {
        return std::nullopt;
    }
    std::vector<char> buffer(256);
    std::size_t size = buffer.size();
    if (phReadValueText(m_handle, "", buffer.data(), &size, index) != 0) {
        return std::nullopt;
    }
    return std::string(buffer.data());
}

std::int64_t Component::readInt(int index) const {
    ValueSlot slot;
    // Asks for one value as Int64, starting at index; the slot member read afterwards must match
    // the type named here.
    const ValueArray values{ValueType::Int64, 1, &slot};
    check(phReadValues(m_handle, &values, index), *this, "cannot read");
    return slot.i64;
}

void* Component::readPointer(int index) const {
    ValueSlot slot;
    const ValueArray values{ValueType::Pointer, 1, &slot};
    check(phReadValues(m_handle, &values, index), *this, "cannot read");
    return slot.pointer;
}

// Writes from index 0 and returns the library's code instead of throwing, so the caller must look
// at it.
int Component::writeTexts(const std::vector<std::string>& values) const {
    std::vector<ValueSlot> slots(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Borrows the characters; values outlives the call, so nothing is copied here.
        slots[i].text = values[i].c_str();
    }
    const ValueArray array{ValueType::String, slots.size(), slots.data()};
    return phWriteValuesAsApplication(m_handle, &array, 0, WriteMode::Values, nullptr, 0);
}

// One int carries both outcomes: the library's error code if the call fails, otherwise the
// method's own integer result. The library works on the caller's parameter array, not on a copy.
int Component::call(std::vector<TaggedValue>& parameters) const {
    TaggedValue result;
    const int code = phCallMethod(m_handle, parameters.data(), parameters.size(), &result);
    if (code != PropError::None) {
        return code;
    }
    return result.value.i;
}

// Begin and end are tied to the object's lifetime, so the scope also closes when an exception
// leaves the block.
LibraryScope::LibraryScope() {
    phScopeBegin(0);
}

LibraryScope::~LibraryScope() {
    phScopeEnd();
}

// Creates the list, finds the parent's list and attaches the new one to it. A destructor does not
// run for an object whose constructor throws, so each failure after the creation deletes the list
// by hand.
OwnList::OwnList(const std::string& name, Component parent) {
    ListId created = kInvalidHandle;
    if (const int code = phCreateList(&created, name.c_str(), 0, CompFlag::ReadWrite); code != 0) {
        throw HostError("cannot create the list " + name + ": " + describeCode(code));
    }
    TaggedValue parentId;
    if (const int code = phGetCompInfo(parent.handle(), CompInfo::ListId, nullptr, 0, &parentId, 1); code != 0) {
        phDeleteList(created);
        throw HostError("cannot attach the list " + name + ": " + describeCode(code));
    }
    CompHandle handle = kAnyIndex;
    if (const int code = phAttachList(parentId.handle(), created, &handle); code != 0) {
        phDeleteList(created);
        throw HostError("cannot attach the list " + name + ": " + describeCode(code));
    }
    // Set only once attached: the destructor deletes by this component handle, not by the list's
    // own id.
    m_handle = handle;
}

OwnList::~OwnList() {
    phDeleteComponent(m_handle);
}

}  // namespace oxsphere
