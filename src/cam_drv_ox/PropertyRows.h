// How a sensor tailors the "Camera" list to its board, written as rows of data:
//
//     using namespace rows;
//     tailor(m_services, {
//         limits(CameraEntry::Expose_us, {.value = 20000, .min = 12, .max = 4000000, .step = 1}),
//         modes({TriggerMode::OnDemand, TriggerMode::OnLowLevel}),
//         modes({BinningMode::BinningV}).when(!color),
//     });
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

#include "cam_drv_ox/CameraEntries.h"
#include "cam_drv_ox/SensorInterface.h"
#include "cam_drv_ox/SensorModes.h"

namespace ox::rows {

// A property of the "Camera" list or of one of its sub-lists.
struct Property {
    Property(CameraEntry entry) : name(entryName(entry)) {}
    Property(CameraAoiEntry entry) : path(entryName(CameraEntry::Aoi)), name(entryName(entry)) {}
    Property(std::string path, std::string name) : path(std::move(path)), name(std::move(name)) {}

    std::string path;
    std::string name;
};

template <class Number>
struct Limits {
    Number value;
    Number min;
    Number max;
    Number step;
};

struct Row {
    // The row is skipped unless the condition holds.
    Row when(bool condition) const { return {property, change, applies && condition}; }

    Property property;
    std::variant<Limits<int>, Limits<double>, int, SensorDictionary> change;
    bool applies = true;
};

// Applies the rows in their order.
void tailor(CSensorInterface& services, std::initializer_list<Row> rows);

Row limits(Property property, const Limits<int>& limits);
Row floatLimits(Property property, const Limits<double>& limits);
Row value(Property property, int value);

// The rows below add to a property's translations.

Row choices(Property property, SensorDictionary choices);

// Modes under their usual names.
Row modes(std::initializer_list<TriggerMode> modes);
Row modes(std::initializer_list<TriggerSource> modes);
Row modes(std::initializer_list<ExposeMode> modes);
Row modes(std::initializer_list<ShutterMode> modes);
Row modes(std::initializer_list<BinningMode> modes);
Row modes(std::initializer_list<FlashType> modes);
Row modes(std::initializer_list<AdcMode> modes);
Row modes(std::initializer_list<SensorTimingMode> modes);
Row modes(std::initializer_list<OffsetAutoBlackSpeed> modes);
// Each is one bit of AdvancedOption.
Row advancedOptions(std::initializer_list<int> options);

// Each clock is named by its number; an unrecommended one with a "!" before it.
Row pixelClocks(std::initializer_list<int> clocks_kHz);
Row unrecommendedPixelClocks(std::initializer_list<int> clocks_kHz);

// The four digital outputs as trigger sources.
Row digoutTriggerSources();
// The chip's own exposure and gain control as an "AutoControlMode".
Row deviceSpecificAutoControl();

}  // namespace ox::rows
