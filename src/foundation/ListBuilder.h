// Writes a property list the way it reads. Each call acts at once, so put limits before the value.
// Every builder is also the CCompAccess of its component, and can wrap one that exists already.
//
//     ListBuilder list = ListBuilder(setting).addList(SettingEntry::Camera, "Camera").doc("...");
//     list.addInt(Entry::Width, "ImageWidth").min(64).step(4).value(640).doc("...");
//     list.addInt(Entry::Mode, "Mode").dict({{"Off", Mode::Off}, {"Log", Mode::Log}}).onChange(changed);
//     list.addDouble(Entry::Gain, "!DigitalGain").array(5).range(0.0, 16.0, 0.001).fill(1.0).level(Level::Expert);
//     m_caState = list.addInt(Entry::State, "State").readOnly().dict(kStates);
//     IntBuilder(list.child(Entry::Width)).max(sensorWidth);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>

#include "foundation/CompAccess.h"
#include "foundation/ObjectHandler.h"

namespace ox {

// One pair of a property's dictionary. It keeps the pointer to the name and not the text, so the
// name must outlive the entry, as a string literal does.
struct DictEntry {
    constexpr DictEntry(const char* entryName, IntValue entryValue) : name(entryName), value(entryValue.value) {}

    const char* name;
    int value;
};

// The order matters: a property that is never written takes the first entry.
inline constexpr DictEntry kOffOn[] = {{"Off", 0}, {"On", 1}};
// The pairs of kOffOn in reverse, so a property that is never written starts at 1 instead of 0.
inline constexpr DictEntry kOnOff[] = {{"On", 1}, {"Off", 0}};
inline constexpr DictEntry kNoYes[] = {{"No", 0}, {"Yes", 1}};

// What lists, properties and methods have in common.
template <class Self>
class ComponentBuilder : public CCompAccess {
public:
    // Wraps a component that exists already. Its kind is not checked here, so the caller must pick
    // the builder that fits it.
    explicit ComponentBuilder(CCompAccess component) : CCompAccess(component) {}

    using CCompAccess::flags;
    using CCompAccess::level;

    // Each setter wraps the result of the base call in Self again, so that a chain like
    // doc("...").min(64) can go on with the calls of the concrete builder.
    Self doc(const std::string& text) const { return Self(compSetDocString(text)); }
    Self description(const std::string& text) const { return Self(compSetDescription(text)); }
    Self displayName(const std::string& text) const { return Self(setDisplayName(text)); }
    // This overload would hide the base's level, as flags below would hide the base's flags, if
    // the using declarations above did not bring them in.
    Self level(Level level) const { return Self(compSetParam45(level)); }
    Self hidden(bool hide = true) const { return Self(setHidden(hide)); }
    Self readOnly() const { return Self(setWritable(false)); }
    // Exactly these flags.
    Self flags(std::uint32_t all) const { return Self(compModifyFlags(false, ~all).compModifyFlags(true, all)); }
    // Leaves the other flags as they are, whereas flags() also clears those outside its mask.
    Self addFlags(std::uint32_t more) const { return Self(compModifyFlags(true, more)); }
    // The method has to be registered first, since its component is passed here; the MethodBuilder
    // that addMethod returns will do.
    Self onChange(CCompAccess method) const { return Self(compLink(method)); }
};

// Adds nothing of its own; the separate type keeps the setters of PropertyBuilder out of a
// method's chain.
class MethodBuilder : public ComponentBuilder<MethodBuilder> {
public:
    using ComponentBuilder::ComponentBuilder;
};

// Sets the values, limits and form of a property whose values have the type T. A limit takes the
// same path as a value: it is written through value() at a special index of ValueIndex, so both
// use the write function of T.
template <class T>
class PropertyBuilder : public ComponentBuilder<PropertyBuilder<T>> {
public:
    using ComponentBuilder<PropertyBuilder>::ComponentBuilder;
    using Self = PropertyBuilder;

    // T picks the write function at compile time. A type that is none of the four tested ones goes
    // to propWriteS, which is the way StringBuilder takes.
    Self value(const T& value, int index = 0) const {
        if constexpr (std::is_same_v<T, IntValue>) {
            return Self(this->propWriteI(value, index));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return Self(this->propWriteI64(value, index));
        } else if constexpr (std::is_same_v<T, double>) {
            return Self(this->propWriteF(value, index));
        } else if constexpr (std::is_same_v<T, void*>) {
            return Self(this->propWriteP(value, index));
        } else {
            return Self(this->propWriteS(value, index));
        }
    }
    // Writes from index 0 upwards, so {3, 5} puts 3 at 0 and 5 at 1. The count is not changed
    // here; set it before with count() or array().
    Self values(std::initializer_list<T> all) const {
        int index = 0;
        for (const T& each : all) {
            value(each, index++);
        }
        return *this;
    }
    // The same for every value.
    Self fill(const T& each) const {
        // The count is taken when fill runs: array(5).fill(1.0) writes the indices 0 to 4, but
        // fill before array would reach just the one value of a new property.
        for (int index = 0, count = this->valCount(); index < count; ++index) {
            value(each, index);
        }
        return *this;
    }
    Self bytes(const void* data, std::size_t size) const { return Self(this->propWriteVal(data, size)); }

    Self min(const T& limit) const { return value(limit, ValueIndex::Min); }
    Self max(const T& limit) const { return value(limit, ValueIndex::Max); }
    Self step(const T& width) const { return value(width, ValueIndex::Step); }
    Self range(const T& low, const T& high) const { return min(low).max(high); }
    // The limits are written in the order minimum, maximum, step.
    Self range(const T& low, const T& high, const T& width) const { return range(low, high).step(width); }
    Self defaultValue(const T& fallback) const { return value(fallback, ValueIndex::Default); }

    Self count(std::size_t valueCount) const { return Self(this->setValCount(valueCount)); }
    // count() together with CompFlag::Array.
    Self array(std::size_t valueCount) const { return count(valueCount).addFlags(CompFlag::Array); }
    Self bitMask() const { return this->addFlags(CompFlag::BitMask); }
    Self format(const std::string& text) const {
        return Self(this->compSetParam(CompParam::Format, TaggedValue::ofText(text.c_str())));
    }

    // The entries go in one by one in the given order, which decides the start value. Nothing is
    // removed first, so a second call adds to the entries of the first.
    Self dict(std::span<const DictEntry> entries) const {
        for (const DictEntry& entry : entries) {
            this->propAddTranslationEntry(entry.name, entry.value);
        }
        return *this;
    }
    // Lets a braced list stand in the call. The span only points into that list, which lives until
    // the call has returned.
    Self dict(std::initializer_list<DictEntry> entries) const {
        return dict(std::span(entries.begin(), entries.size()));
    }

    Self callback(const CCallbackHandle& attached) const { return Self(this->compAttachCallback(attached)); }
};

using IntBuilder = PropertyBuilder<IntValue>;
using Int64Builder = PropertyBuilder<std::int64_t>;
using DoubleBuilder = PropertyBuilder<double>;
using PointerBuilder = PropertyBuilder<void*>;
using StringBuilder = PropertyBuilder<std::string>;

// `index` is an entry's fixed place, or kAnyIndex. A new property has one value.
class ListBuilder : public ComponentBuilder<ListBuilder> {
public:
    using ComponentBuilder::ComponentBuilder;

    // In each add function the ValueType must match the builder's T, because value() chooses its
    // write function by T alone. The 1 is the number of values, which count() or array() can
    // change afterwards.
    IntBuilder addInt(EntryIndex index, const std::string& name, std::uint32_t flags = CompFlag::Normal) const {
        return IntBuilder(propRegister(name, ValueType::Int, flags, 1, {}, index));
    }
    Int64Builder addInt64(EntryIndex index, const std::string& name, std::uint32_t flags = CompFlag::Normal) const {
        return Int64Builder(propRegister(name, ValueType::Int64, flags, 1, {}, index));
    }
    DoubleBuilder addDouble(EntryIndex index, const std::string& name, std::uint32_t flags = CompFlag::Normal) const {
        return DoubleBuilder(propRegister(name, ValueType::Double, flags, 1, {}, index));
    }
    PointerBuilder addPointer(EntryIndex index, const std::string& name, std::uint32_t flags = CompFlag::Normal) const {
        return PointerBuilder(propRegister(name, ValueType::Pointer, flags, 1, {}, index));
    }
    StringBuilder addString(EntryIndex index, const std::string& name, std::uint32_t flags = CompFlag::Normal) const {
        return StringBuilder(propRegister(name, ValueType::String, flags, 1, {}, index));
    }
    // A binary property is a String property with one more flag, hence the StringBuilder; the
    // caller's own flags are kept.
    StringBuilder addBinary(EntryIndex index, const std::string& name, std::uint32_t flags = CompFlag::Normal) const {
        return addString(index, name, flags | CompFlag::Binary);
    }

    // `name` ends in the signature: "ImageRequestSingle@ii".
    MethodBuilder addMethod(EntryIndex index, const std::string& name, Handler target,
                            std::uint32_t flags = CompFlag::Read) const {
        // The target's object goes along as the one value bound to the function. For a null object
        // the count passed below is 0, so none is bound.
        const TaggedValue object = TaggedValue::ofPointer(target.object);
        return MethodBuilder(
            methRegister(name, target.function, &object, target.object != nullptr ? 1 : 0, flags, index));
    }

    // Returns the builder of the new list, not of the parent, so further add calls on the result
    // fill the new list.
    ListBuilder addList(EntryIndex index, const std::string& name, std::uint32_t flags = CompFlag::ReadWrite) const {
        return ListBuilder(listRegister(name, 0, flags, index));
    }

    // Gives the level to this list and to everything that is in it by now.
    ListBuilder levelForAll(Level level) const {
        // Overwrites levels that were set one by one before, so give a single entry its different
        // level after this call.
        forEachComponent(*this, [level](CCompAccess component) { component.compSetParam45(level); });
        return *this;
    }
};

}  // namespace ox
