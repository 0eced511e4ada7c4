/*
 * Carries out the changes the soak makes to a camera's base setting through the driver's property
 * tree, passing values as texts. One walk of that tree serves both the random writes and the
 * listing of values, so the two cover the same properties. The random writes keep the walk's
 * result from their first call until the setting is closed, while the listing walks anew each
 * time. Windows are drawn from the sensor's size and the limits the tree reports, then written in
 * an order that keeps them on the sensor. The driver must have been opened before anything here is
 * called.
 */
#include "tools/soak/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/DriverPaths.h"
#include "host/HostError.h"
#include "platform/properties/PropTypes.h"

namespace oxsoak {
namespace {

namespace DriverPath = oxsphere::DriverPath;

// Settings that let the sensor's samples through unchanged, relative to the setting; those a sensor lacks are
// skipped. Hidden ones have names that begin with "!".
const std::vector<std::pair<const char*, const char*>> kPlainSettings = {
    {"Camera/PixelFormat", "Mono8"},
    {"Camera/TestMode", "Off"},
    {"Camera/BinningMode", "Off"},
    {"Camera/TriggerMode", "Continuous"},
    {"Camera/AutoExposeControl", "Off"},
    {"Camera/AutoGainControl", "Off"},
    {"Camera/Expose_us", "100"},
    {"Camera/FrameDelay_us", "0"},
    {"Camera/ImageRequestTimeout_ms", "2000"},
    {"Camera/AdvancedOptions", "Off"},
    {"Camera/HDRControl/HDREnable", "Off"},
    {"Camera/!DigitalGain", "1"},
    {"Camera/!AnalogRGGBGain", "1"},
    {"Camera/!ADCMode", "Linear"},
    {"Camera/!SensorUserPars", "Off"},
    // A first value other than 0 rewrites the CCD's timing program, whatever !SensorUserPars says.
    {"Camera/!SensorSpeedTiming", "0"},
    // Each re-programming sleeps this long, so that requests would outlast their time-out.
    {"Camera/!ReprogDelay_ms", "0"},
    {"ImageProcessing/DefectivePixelsFilter/Mode", "Off"},
    {"ImageProcessing/DarkCurrentFilter/Mode", "Off"},
    {"ImageProcessing/FlatFieldFilter/Mode", "Off"},
    {"ImageProcessing/GainOffsetKnee/GainOffsetKneeEnable", "Off"},
    {"ImageProcessing/MirrorMode", "Off"},
    {"ImageProcessing/Mirror/MirrorOperationMode", "Global"},
    {"ImageProcessing/Mirror/MirrorModeGlobal", "Off"},
    {"ImageProcessing/ColorProcessing", "Raw"},
    {"ImageProcessing/Filter", "Off"},
    {"ImageProcessing/Saturation/Mode", "Off"},
    {"ImageProcessing/ColorTwist/ColorTwistInputCorrectionMatrixEnable", "Off"},
    {"ImageProcessing/ColorTwist/ColorTwistEnable", "Off"},
    {"ImageProcessing/ColorTwist/ColorTwistOutputCorrectionMatrixEnable", "Off"},
    {"ImageProcessing/!Gamma/!GammaEnable", "Off"},
    {"ImageProcessing/LUTOperations/LUTEnable", "Off"},
    {"ImageProcessing/ChannelSplit/ChannelSplitEnable", "Off"},
    {"ImageProcessing/WatermarkGenerator/WatermarkEnable", "Off"},
    {"ImageProcessing/!Rotation/!RotationEnable", "Off"},
    {"ImageDestination/PixelFormat", "Mono8"},
    {"ImageDestination/ScalerMode", "Off"},
};

// Properties the random settings leave alone: texts such as file names, and what only describes.
bool isLeftAlone(const Component& property) {
    const ox::CompType type = property.type();
    return type == ox::CompType::StringProperty || type == ox::CompType::PointerProperty ||
           (property.flags() & ox::CompFlag::Write) == 0;
}

// Reads the number a text begins with and ignores what follows, so "100 us" gives 100. A missing
// text, or one that begins with no number, gives nothing rather than 0, which callers could not
// tell from a real limit.
std::optional<double> number(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end == text->c_str()) {
        return std::nullopt;
    }
    return value;
}

// The fallback stands in where the property reports no lower limit or one that is not a number. A
// fraction is cut off: "16.5" gives 16.
int least(const Component& property, int fallback) {
    return static_cast<int>(number(property.limitText(ox::ValueIndex::Min)).value_or(fallback));
}

// Walks depth-first and adds to what `into` already holds, so callers start with an empty vector.
// Lists are entered but not added themselves.
void collect(const Component& list, std::vector<Component>& into) {
    for (const Component& child : list.children()) {
        if (child.isList()) {
            collect(child, into);
        } else if (!child.isMethod() && !isLeftAlone(child)) {
            into.push_back(child);
        }
    }
}

}  // namespace

std::string text(const Window& window) {
    return std::to_string(window.x) + "," + std::to_string(window.y) + " " + std::to_string(window.w) + "x" +
           std::to_string(window.h);
}

Component at(const Component& driver, const std::string& path) {
    const std::optional<Component> found = driver.find(path);
    if (!found) {
        throw oxsphere::HostError("no " + path);
    }
    return *found;
}

std::optional<Component> BaseSetting::find(const std::string& path) const {
    return m_driver.find(std::string(DriverPath::BaseSetting) + "/" + path);
}

void BaseSetting::makePlain(const std::string& serial) const {
    for (const auto& [path, value] : kPlainSettings) {
        if (const auto property = find(path)) {
            // A property with several values needs a text for each, so the plain value is
            // repeated: three values of "1" are written as "1", "1", "1". A count of 0 still gives
            // one text.
            std::vector<std::string> values(static_cast<std::size_t>(std::max(1, property->valueCount())), value);
            // A refusal is reported and the loop goes on, so one setting the camera does not take
            // leaves the others plain.
            if (const int code = property->writeTexts(values); code != 0) {
                report(serial, std::string("cannot make ") + path + " plain: " + oxsphere::describeCode(code));
            }
        }
    }
}

Window BaseSetting::choose(std::mt19937_64& random) const {
    const int width = static_cast<int>(at(m_driver, "Info/Camera/SensorXRes").readInt());
    const int height = static_cast<int>(at(m_driver, "Info/Camera/SensorYRes").readInt());
    const int minW = least(*find("Camera/Aoi/W"), 16);
    const int minH = least(*find("Camera/Aoi/H"), 4);
    Window window;
    // The outer max keeps the distribution's upper bound from falling below its lower one, which
    // it must not. The mask then rounds down to a multiple of 8: a draw of 45 becomes 40. Heights
    // are rounded to even numbers in the same way.
    window.w = std::uniform_int_distribution(minW, std::max(minW, std::min(width, 96)))(random) & ~7;
    window.h = std::uniform_int_distribution(minH, std::max(minH, std::min(height, 64)))(random) & ~1;
    // Rounding down can pass below the minimum: with a minimum of 20, a draw of 21 becomes 16 and
    // is raised to 20 again.
    window.w = std::max(window.w, minW);
    window.h = std::max(window.h, minH);
    // The range depends on the final size, so the size must be settled first. With a sensor 640
    // wide and a window of 40, x is at most 600; rounding down to even only moves it away from the
    // far edge.
    window.x = std::uniform_int_distribution(0, width - window.w)(random) & ~1;
    window.y = std::uniform_int_distribution(0, height - window.h)(random) & ~1;
    return window;
}

Window BaseSetting::apply(const Window& window) const {
    const Component x = *find("Camera/Aoi/X");
    const Component y = *find("Camera/Aoi/Y");
    const Component w = *find("Camera/Aoi/W");
    const Component h = *find("Camera/Aoi/H");
    // Shrink first, so that no step leaves the sensor.
    w.writeTexts({std::to_string(least(w, 16))});
    h.writeTexts({std::to_string(least(h, 4))});
    // Moving at full size could cross the edge: on a sensor 100 wide, a window 96 wide at 0 that
    // moves to 60 would reach 156.
    x.writeTexts({std::to_string(window.x)});
    y.writeTexts({std::to_string(window.y)});
    // The size grows only once the position is in place, so the last steps end at the window asked
    // for.
    w.writeTexts({std::to_string(window.w)});
    h.writeTexts({std::to_string(window.h)});
    // Read back rather than copied from the argument, so that the caller sees what the setting
    // holds now.
    return {static_cast<int>(x.readInt()), static_cast<int>(y.readInt()), static_cast<int>(w.readInt()),
            static_cast<int>(h.readInt())};
}

Window BaseSetting::window() const {
    return {static_cast<int>(find("Camera/Aoi/X")->readInt()), static_cast<int>(find("Camera/Aoi/Y")->readInt()),
            static_cast<int>(find("Camera/Aoi/W")->readInt()), static_cast<int>(find("Camera/Aoi/H")->readInt())};
}

// Legal values only: inside the limits or the dictionary that the tree reports.
bool BaseSetting::randomize(int count, std::mt19937_64& random, History& history) {
    // Collected on first use and kept for later calls; closing empties the list, so the next
    // opening collects its own components.
    if (m_properties.empty()) {
        collect(at(m_driver, DriverPath::BaseSetting), m_properties);
    }
    bool wrote = false;
    // Each turn is a draw, not a promised write: the same property may come up twice, the later
    // value then replacing the earlier, and some draws end without a write.
    for (int n = 0; n < count; ++n) {
        const Component& property =
            m_properties[std::uniform_int_distribution<std::size_t>(0, m_properties.size() - 1)(random)];
        // The list outlives single calls, so a component in it may have gone since it was
        // collected.
        if (!property.exists()) {
            continue;
        }
        const auto dictionary = property.dictionary();
        const int values = std::max(1, property.valueCount());
        std::vector<std::string> texts;
        for (int v = 0; v < values; ++v) {
            // A dictionary takes precedence over limits; each value gets its own draw from it.
            if (!dictionary.empty()) {
                texts.push_back(
                    dictionary[std::uniform_int_distribution<std::size_t>(0, dictionary.size() - 1)(random)].first);
                continue;
            }
            const auto low = number(property.limitText(ox::ValueIndex::Min));
            const auto high = number(property.limitText(ox::ValueIndex::Max));
            // Leaving the loop here leaves too few texts, so the count check below skips the
            // write.
            if (!low || !high || *high < *low) {
                break;
            }
            // Mostly small values, so that exposures and timeouts stay short.
            const double share = std::pow(std::uniform_real_distribution(0.0, 1.0)(random), 6.0);
            // A draw of 0.5 gives a share of 0.015625, so between 0 and 1000 the value is 15.625;
            // a draw of 0.9 gives about 531. Half of the draws thus land in the lowest 64th of the
            // range.
            const double value = *low + (*high - *low) * share;
            char text[64];
            if (property.type() == ox::CompType::DoubleProperty) {
                std::snprintf(text, sizeof text, "%.6g", std::clamp(value, *low, *high));
            } else {
                std::snprintf(text, sizeof text, "%lld", std::llround(std::clamp(value, *low, *high)));
            }
            texts.emplace_back(text);
        }
        // Only a full set of values is written. The history shows the first of them.
        if (static_cast<int>(texts.size()) == values) {
            property.writeTexts(texts);
            history.note("  set " + property.name() + " = " + texts.front());
            wrote = true;
        }
    }
    return wrote;
}

Allowance BaseSetting::allowance() const {
    // A property the camera lacks counts as 0.
    const auto value = [this](const char* path) -> std::int64_t {
        const std::optional<Component> property = find(path);
        return property ? property->readInt() : 0;
    };
    Allowance allowance;
    allowance.reprogramming = std::chrono::milliseconds(value("Camera/!ReprogDelay_ms"));
    // A time-out of 0 means waiting without end, so the allowance's own default stays. Otherwise
    // the exposure is added in whole milliseconds: 2000 ms with 15000 us gives 2015 ms, while 100
    // us adds nothing.
    if (const std::int64_t timeout_ms = value("Camera/ImageRequestTimeout_ms"); timeout_ms > 0) {
        allowance.timeout = std::chrono::milliseconds(timeout_ms + value("Camera/Expose_us") / 1000);
    }
    return allowance;
}

std::map<std::string, std::string> BaseSetting::texts() const {
    std::map<std::string, std::string> texts;
    std::vector<Component> all;
    collect(at(m_driver, DriverPath::BaseSetting), all);
    for (const Component& each : all) {
        std::string joined;
        for (const std::string& text : each.valueTexts()) {
            joined += text + ",";
        }
        // The handle keeps apart properties that share a name in different lists, which would
        // otherwise overwrite each other in the map. Two results can be compared key by key while
        // the handles stay the same.
        texts[each.name() + "#" + std::to_string(each.handle())] = joined;
    }
    return texts;
}

}  // namespace oxsoak
