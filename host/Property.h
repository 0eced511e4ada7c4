// The host's view of the property library: a component by its handle, with the few questions and changes that
// oxsphere needs. Failures throw a HostError that names the component.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/properties/PropTypes.h"

namespace oxsphere {

using ox::CompHandle;

class Component {
public:
    explicit Component(CompHandle handle = ox::kRootHandle) : m_handle(handle) {}

    CompHandle handle() const { return m_handle; }
    bool exists() const;
    std::string name() const;
    ox::CompType type() const;
    bool isList() const { return type() == ox::CompType::List; }
    bool isMethod() const { return type() == ox::CompType::Method; }
    std::uint32_t flags() const;
    bool isHidden() const { return (flags() & ox::CompFlag::Hidden) != 0; }

    // Inside a list.
    std::vector<Component> children() const;
    std::optional<Component> child(const std::string& name) const;
    // "Camera/Expose_us"; empty when there is no such component.
    std::optional<Component> find(const std::string& path) const;

    // Values as text: a dictionary name where there is one, hexadecimal digits for bytes, else through the display
    // format.
    int valueCount() const;
    std::string valueText(int index = 0) const;
    std::vector<std::string> valueTexts() const;
    std::vector<std::pair<std::string, std::int64_t>> dictionary() const;
    // The limits as text, when set.
    std::optional<std::string> limitText(int index) const;

    std::int64_t readInt(int index = 0) const;
    void* readPointer(int index = 0) const;

    // As an application writes: refused values answer the library's code.
    int writeTexts(const std::vector<std::string>& values) const;

    // Calls a method; parameters after the signature's result letter.
    int call(std::vector<ox::TaggedValue>& parameters) const;

private:
    ox::TaggedValue info(ox::CompInfo item, const ox::TaggedValue* in = nullptr, std::size_t inCount = 0) const;
    std::string binaryText(int index) const;

    CompHandle m_handle;
};

// Keeps texts lent by the library valid on this thread.
class LibraryScope {
public:
    LibraryScope();
    ~LibraryScope();
    LibraryScope(const LibraryScope&) = delete;
    LibraryScope& operator=(const LibraryScope&) = delete;
};

// A list of the host's own, deleted with the object.
class OwnList {
public:
    explicit OwnList(const std::string& name, Component parent = Component());
    ~OwnList();
    OwnList(const OwnList&) = delete;
    OwnList& operator=(const OwnList&) = delete;
    Component get() const { return Component(m_handle); }

private:
    CompHandle m_handle = ox::kInvalidHandle;
};

// The library's text for one of its codes, such as "value too large".
std::string describeCode(int code);

}  // namespace oxsphere
