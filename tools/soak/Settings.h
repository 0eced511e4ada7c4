// A camera's base setting as the soak changes it: the plain values that let the sensor's samples through
// unchanged, windows on the sensor, random legal values, and all its values as texts, to show what changed. Only the
// thread of the camera's rig calls it.
#pragma once

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/Property.h"
#include "tools/soak/History.h"
#include "tools/soak/Judgement.h"

namespace oxsoak {

using oxsphere::Component;

// The part of the sensor that a setting captures.
struct Window {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Window&) const = default;
};
std::string text(const Window& window);

// A driver's component at a path below it, which must be there.
Component at(const Component& driver, const std::string& path);

class BaseSetting {
public:
    // For each opening of the driver, and its closing.
    void open(Component driver) { m_driver = driver; }
    void close() { m_properties.clear(); }

    std::optional<Component> find(const std::string& path) const;
    // Writes the plain values; those refused are reported as the camera `serial`'s.
    void makePlain(const std::string& serial) const;
    // A small window somewhere on the sensor.
    Window choose(std::mt19937_64& random) const;
    // Answers the window as the setting took it.
    Window apply(const Window& window) const;
    Window window() const;
    // Writes legal values to `count` properties chosen at random, noting each in `history`; answers whether it
    // wrote any.
    bool randomize(int count, std::mt19937_64& random, History& history);
    // The settings in use, as the module took them.
    Allowance allowance() const;
    // Each value, by property.
    std::map<std::string, std::string> texts() const;

private:
    Component m_driver{ox::kInvalidHandle};
    std::vector<Component> m_properties;  // those randomize chooses from
};

}  // namespace oxsoak
