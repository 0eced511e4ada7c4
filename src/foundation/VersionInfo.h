// A four-part version: major, minor, build, revision. A field holds -1 while it has no value.
#pragma once

#include <cstdint>
#include <string>

namespace ox {

struct VersionInfo {
    // Passed to set for a field, it keeps that field's value.
    static constexpr std::int32_t kKeep = -2;
    static constexpr std::int32_t kNone = -1;

    VersionInfo() = default;
    VersionInfo(std::int32_t major, std::int32_t minor, std::int32_t build, std::int32_t revision) {
        set(major, minor, build, revision);
    }

    void set(std::int32_t major, std::int32_t minor, std::int32_t build, std::int32_t revision) {
        const auto take = [](std::int32_t& field, std::int32_t value) {
            if (value != kKeep) {
                field = value;
            }
        };
        take(m_major, major);
        take(m_minor, minor);
        take(m_build, build);
        take(m_revision, revision);
    }

    bool operator==(const VersionInfo&) const = default;
    // Field by field, major first.
    auto operator<=>(const VersionInfo&) const = default;

    std::string toString(const std::string& separator) const {
        return std::to_string(m_major) + separator + std::to_string(m_minor) + separator + std::to_string(m_build) +
               separator + std::to_string(m_revision);
    }

    std::int32_t m_major = kNone;
    std::int32_t m_minor = kNone;
    std::int32_t m_build = kNone;
    std::int32_t m_revision = kNone;
};

}  // namespace ox
