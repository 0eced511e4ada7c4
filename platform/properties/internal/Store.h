// The place where a stored list is kept: an XML file, or the same text in a registry key. What cannot
// be reached is a Failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ox::props {

class Store {
public:
    Store(std::string_view name, std::uint32_t flags, std::uint32_t scope)
        : m_name(name), m_flags(flags), m_scope(scope) {}

    bool hasFlag(std::uint32_t flag) const { return (m_flags & flag) != 0; }

    bool exists() const;
    std::string read() const;
    void write(std::string_view content) const;
    void remove() const;

private:
    std::string filePath() const;
    std::string keyPath() const;

    std::string m_name;
    std::uint32_t m_flags;
    std::uint32_t m_scope;
};

}  // namespace ox::props
