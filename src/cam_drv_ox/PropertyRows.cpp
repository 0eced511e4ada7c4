/*
 * Turns rows of data into calls that change the camera's property lists. The builders, such as
 * modes() and limits(), only make Row values; nothing reaches the services until tailor() visits
 * each applicable row with a Writer, whose overloads choose the call by the type of the change.
 * The mode and clock builders go through namedChoices() and clockChoices(), which pair a text with
 * its integer. Since a caller's braced list is built completely before tailor() runs, a builder
 * that throws leaves the properties of that call untouched.
 */
#include "cam_drv_ox/PropertyRows.h"

#include <algorithm>

#include "foundation/Error.h"

namespace ox::rows {
namespace {

template <class Mode>
struct Named {
    Mode mode;
    const char* name;
};

// Looks up each offered mode in the full table of its kind and keeps the order of modes, not that
// of names. Mode is deduced from modes alone, because the nested braces of names give the compiler
// nothing to deduce from.
template <class Mode>
Row namedChoices(CameraEntry entry, std::initializer_list<Mode> modes, std::initializer_list<Named<Mode>> names) {
    SensorDictionary dictionary;
    for (const Mode mode : modes) {
        const auto named = std::ranges::find(names, mode, &Named<Mode>::mode);
        // A missing name shows up only at run time. It throws even if when() would switch the row
        // off, because the row is built first.
        if (named == names.end()) {
            throw EInternalError(std::string("A sensor offers a value without a name for ") + entryName(entry));
        }
        dictionary.emplace_back(named->name, static_cast<int>(mode));
    }
    return choices(entry, std::move(dictionary));
}

// With the prefix "!", 40000 becomes the text "!40000" while its value stays 40000, so only the
// name shows the difference.
Row clockChoices(std::initializer_list<int> clocks_kHz, const std::string& prefix) {
    SensorDictionary dictionary;
    for (const int clock : clocks_kHz) {
        dictionary.emplace_back(prefix + std::to_string(clock), clock);
    }
    return choices(CameraEntry::PixelClock_KHz, std::move(dictionary));
}

// Has one overload for each alternative of Row::change. It holds references only, so it must not
// outlive the row and the services; tailor() uses it within a single std::visit.
struct Writer {
    void operator()(const Limits<int>& limits) const {
        services.setPropI(property.path, property.name, limits.value, limits.min, limits.max, limits.step);
    }
    void operator()(const Limits<double>& limits) const {
        services.setPropF(property.path, property.name, limits.value, limits.min, limits.max, limits.step);
    }
    void operator()(int value) const { services.setPropIVal(property.path, property.name, value); }
    void operator()(const SensorDictionary& dictionary) const {
        // One call for each choice; an empty dictionary makes none.
        for (const auto& [text, value] : dictionary) {
            services.setPropIEnum_Camera(property.path, property.name, text, value);
        }
    }

    CSensorInterface& services;
    const Property& property;
};

}  // namespace

// The order counts when several rows name the same property: CSensor, for example, puts the
// choices of OffsetAutoBlackSpeed before the value that selects one of them.
void tailor(CSensorInterface& services, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        if (row.applies) {
            std::visit(Writer{services, row.property}, row.change);
        }
    }
}

Row limits(Property property, const Limits<int>& limits) {
    return {std::move(property), limits};
}

// Needs a name of its own: a braced list of whole numbers would fit both Limits<int> and
// Limits<double>, so an overload of limits() would be ambiguous.
Row floatLimits(Property property, const Limits<double>& limits) {
    return {std::move(property), limits};
}

Row value(Property property, int value) {
    return {std::move(property), value};
}

Row choices(Property property, SensorDictionary choices) {
    return {std::move(property), std::move(choices)};
}

// The element type of the list selects the overload, and the overload fixes the property, so a
// trigger mode cannot land under another entry.
Row modes(std::initializer_list<TriggerMode> modes) {
    using enum TriggerMode;
    return namedChoices(CameraEntry::TriggerMode, modes,
                        {{Continuous, "Continuous"},
                         {OnDemand, "OnDemand"},
                         {OnLowLevel, "OnLowLevel"},
                         {OnHighLevel, "OnHighLevel"},
                         {OnFallingEdge, "OnFallingEdge"},
                         {OnRisingEdge, "OnRisingEdge"},
                         {OnHighExpose, "OnHighExpose"},
                         {FramerateControlled, "FramerateControlled"}});
}

Row modes(std::initializer_list<TriggerSource> modes) {
    using enum TriggerSource;
    return namedChoices(CameraEntry::TriggerSource, modes,
                        {{DigIn0, "DigIn0"},
                         {DigIn1, "DigIn1"},
                         {RTCtrl, "RTCtrl"},
                         {Digout0, "Digout0"},
                         {Digout1, "Digout1"},
                         {Digout2, "Digout2"},
                         {Digout3, "Digout3"}});
}

// Standard is also a name in FlashType and SensorTimingMode, so each function opens only its own
// enum.
Row modes(std::initializer_list<ExposeMode> modes) {
    using enum ExposeMode;
    return namedChoices(CameraEntry::ExposeMode, modes,
                        {{Standard, "Standard"}, {Overlapped, "Overlapped"}, {NoShutter, "NoShutter"}});
}

Row modes(std::initializer_list<ShutterMode> modes) {
    using enum ShutterMode;
    return namedChoices(CameraEntry::ShutterMode, modes,
                        {{FrameShutter, "FrameShutter"},
                         {ElectronicRollingShutter, "ElectronicRollingShutter"},
                         {GlobalResetRelease, "GlobalResetRelease"},
                         {FrameShutterWithFastCenterReadout, "FrameShutterWithFastCenterReadout"}});
}

Row modes(std::initializer_list<BinningMode> modes) {
    using enum BinningMode;
    return namedChoices(CameraEntry::BinningMode, modes,
                        {{Off, "Off"},
                         {BinningH, "BinningH"},
                         {BinningV, "BinningV"},
                         {BinningHV, "BinningHV"},
                         {Binning3H3V, "Binning3H3V"},
                         {BinningAverageH, "BinningAverageH"},
                         {BinningAverageV, "BinningAverageV"},
                         {BinningAverageHV, "BinningAverageHV"},
                         {BinningAverage3H3V, "BinningAverage3H3V"},
                         {DroppingH, "DroppingH"},
                         {DroppingV, "DroppingV"},
                         {DroppingHV, "DroppingHV"},
                         {Dropping3H3V, "Dropping3H3V"}});
}

Row modes(std::initializer_list<FlashType> modes) {
    using enum FlashType;
    return namedChoices(CameraEntry::FlashType, modes,
                        {{Standard, "Standard"}, {RollingShutterFlash, "RollingShutterFlash"}, {VSync, "VSync"}});
}

Row modes(std::initializer_list<AdcMode> modes) {
    using enum AdcMode;
    return namedChoices(CameraEntry::ADCMode, modes, {{Linear, "Linear"}, {Companding, "Companding"}});
}

Row modes(std::initializer_list<SensorTimingMode> modes) {
    using enum SensorTimingMode;
    return namedChoices(
        CameraEntry::SensorTimingMode, modes,
        {{Standard, "Standard"}, {FastLineSkip, "FastLineSkip"}, {LowSmearLineSkip, "LowSmearLineSkip"}});
}

Row modes(std::initializer_list<OffsetAutoBlackSpeed> modes) {
    using enum OffsetAutoBlackSpeed;
    return namedChoices(CameraEntry::OffsetAutoBlackSpeed, modes,
                        {{Fastest, "Fastest"},
                         {VeryFast, "VeryFast"},
                         {Fast, "Fast"},
                         {Medium, "Medium"},
                         {Slow, "Slow"},
                         {VerySlow, "VerySlow"},
                         {Slowest, "Slowest"}});
}

// Takes plain ints, which are looked up one by one. Each option must be given singly, as a sum of
// bits without a name of its own would throw.
Row advancedOptions(std::initializer_list<int> options) {
    return namedChoices(CameraEntry::AdvancedOptions, options,
                        {{AdvancedOption::Off, "Off"},
                         {AdvancedOption::LowLight, "LowLight"},
                         {AdvancedOption::EmbeddedImageInfo, "EmbeddedImageInfo"},
                         {AdvancedOption::ImageAverage, "ImageAverage"},
                         {AdvancedOption::PipelinedGainExposeControl, "PipelinedGainExposeControl"},
                         {AdvancedOption::OnDemandTriggerPreShot, "OnDemandTriggerPreShot"},
                         {AdvancedOption::EnablePerChannelOffsetCorrection, "EnablePerChannelOffsetCorrection"}});
}

Row pixelClocks(std::initializer_list<int> clocks_kHz) {
    return clockChoices(clocks_kHz, "");
}

Row unrecommendedPixelClocks(std::initializer_list<int> clocks_kHz) {
    return clockChoices(clocks_kHz, "!");
}

Row digoutTriggerSources() {
    return modes({TriggerSource::Digout0, TriggerSource::Digout1, TriggerSource::Digout2, TriggerSource::Digout3});
}

// Adds the choice under the value 1 to those already there.
Row deviceSpecificAutoControl() {
    return choices(CameraEntry::AutoControlMode, {{"DeviceSpecific", 1}});
}

}  // namespace ox::rows
