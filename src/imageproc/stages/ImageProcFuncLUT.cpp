/*
 * Applies lookup tables to an image, either through a software filter or by handing finished
 * tables to the camera in the prepare message. The change handlers adjust visibility and limits
 * and mark tables as outdated; they calculate nothing themselves. Prepare fetches the values for
 * each LUT, and currentTable recalculates a marked or unfitting table at that point. The tables
 * are shared between the handlers and Prepare, so a lock guards them. Execute runs the filter if
 * Prepare switched it on, and then passes the request to the next stage.
 */
#include "imageproc/stages/ImageProcFuncLUT.h"

#include <cassert>
#include <string>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/ListBuilder.h"

namespace ox {

namespace {

// The values show what each flag contributes: ReadWrite is 3, Tunable adds 0x100 to it, and Array
// adds 0x40 to 0x107.
constexpr std::uint32_t kTunable = CompFlag::Tunable | CompFlag::ReadWrite;    // 0x103
constexpr std::uint32_t kTunableFixed = CompFlag::Tunable | CompFlag::Normal;  // 0x107
constexpr std::uint32_t kTunableArray = kTunableFixed | CompFlag::Array;       // 0x147
constexpr std::uint32_t kImportFlags = CompFlag::ReadWrite;                    // 3

constexpr DictEntry kModes[] = {
    {"Interpolated", LUTMode::Interpolated}, {"Gamma", LUTMode::Gamma}, {"Direct", LUTMode::Direct}};
// The bit depth stands in both halves of the number: 10To10 is (10 << 16) | 10, which is 0xA000A.
// The depth going in and the depth coming out are equal in each of these entries.
constexpr DictEntry kSoftwareMappings[] = {
    {"8To8", 0x80008}, {"10To10", 0xA000A}, {"12To12", 0xC000C}, {"14To14", 0xE000E}, {"16To16", 0x100010}};
constexpr DictEntry kGammaModes[] = {{"Standard", LUTGammaMode::Standard}, {"LinearStart", LUTGammaMode::LinearStart}};

std::string lutDescription(int lut) {
    // The assertion disappears in builds with NDEBUG, so the caller has to keep the index in
    // range; createProperties does so through its loop limit.
    assert(lut >= 0 && lut < CPrepareMsg::LUT_COUNT && "Invalid LUT index");
    static const char* const kTargets[CPrepareMsg::LUT_COUNT] = {
        "GREY channel for MONO images or the GREEN channel of the RED-GREEN lines for bayer images",
        "RED channel for RGB or bayer images or the Y channel for YUV images",
        ("GREEN channel for RGB images, the U channel for YUV images or the GREEN channel of the BLUE-GREEN lines for "
         "bayer images"),
        "BLUE channel for RGB or bayer images or the V channel for YUV images",
    };
    return std::string("This LUT will be applied to the ") + kTargets[lut];
}

// The maximum is a parameter apart from the present number of values, so code that resizes an
// array property sets both.
void setMaxValueCount(CCompAccess property, int count) {
    property.compSetParam(CompParam::MaxValueCount, TaggedValue::ofInt64(count));
}

// Each LUT list inside "LUTs", from the first.
template <class Visit>
void forEachLUT(CCompAccess luts, const Visit& visit) {
    // Follows the siblings through compGetParam13 until an invalid one, in the order in which
    // createProperties added the lists.
    for (CCompAccess lut = luts.compFirstChild(); lut.compIsValid(); lut = lut.compGetParam13()) {
        visit(lut);
    }
}

}  // namespace

std::vector<int> CImageProcFuncLUT::AllValues(CCompAccess property) {
    std::vector<int> values;
    property.propReadIVector(values);
    return values;
}

CImageProcFuncLUT::CImageProcFuncLUT(CDriver* driver) : CImageProcFunc(driver) {
    createProperties();
}

void CImageProcFuncLUT::createProperties() {
    // The handlers are registered first because onChange needs their handles. They differ in what
    // they are given: those for the operations and the interpolation mode index it with
    // LUTOperationsEntry, the others with LUTEntry. Attaching one to a property on the other level
    // would make it address the wrong entries.
    const CCompAccess gammaValue =
        RegisterHandler("LUTGammaValueHandler@ii", handler<&CImageProcFuncLUT::GammaValueChanged>(this));
    const CCompAccess gammaMode =
        RegisterHandler("LUTGammaModeHandler@ii", handler<&CImageProcFuncLUT::GammaModeChanged>(this));
    const CCompAccess interpolationMode =
        RegisterHandler("LUTInterpolationModeHandler@ii", handler<&CImageProcFuncLUT::InterpolationModeChanged>(this));
    const CCompAccess interpolationValues = RegisterHandler(
        "LUTInterpolationValuesHandler@ii", handler<&CImageProcFuncLUT::InterpolationValuesChanged>(this));
    const CCompAccess valueCount = RegisterHandler("LUTInterpolationValueCountHandler@ii",
                                                   handler<&CImageProcFuncLUT::InterpolationValueCountChanged>(this));
    const CCompAccess operations =
        RegisterHandler("LUTOperationsPropHandler@ii", handler<&CImageProcFuncLUT::PropertyChanged>(this));

    const ListBuilder list = GetImageProcessingList()
                                 .addList(ImageProcessingEntry::LUTOperations, "LUTOperations")
                                 .doc("Features of this filter will allow to apply various LUT operations to an image");
    list.addInt(LUTOperationsEntry::LUTEnable, "LUTEnable")
        .dict(kOnOff)
        .value(0)
        .doc("Enables the filter")
        .level(Level::Advanced)
        .onChange(operations);
    list.addInt(LUTOperationsEntry::LUTMode, "LUTMode")
        .dict(kModes)
        .value(LUTMode::Gamma)
        .doc("Selects the mode the LUT filter is operated in")
        .level(Level::Advanced)
        .onChange(operations);
    const IntBuilder interpolation =
        list.addInt(LUTOperationsEntry::LUTInterpolationMode, "LUTInterpolationMode")
            .dict({{"Threshold", LUTInterpolationMode::Threshold}, {"Linear", LUTInterpolationMode::Linear}})
            .value(LUTInterpolationMode::Linear);
    interpolation.dict({{"Cubic", LUTInterpolationMode::Cubic}})
        .doc("When 'LUTMode' is set to 'Interpolated' this will allow the selection of an interpolation mode")
        .level(Level::Expert)
        .onChange(interpolationMode);
    // Software is the one choice entered here, yet PropertyChanged and Prepare handle Hardware
    // too.
    list.addInt(LUTOperationsEntry::LUTImplementation, "LUTImplementation")
        .dict({{"Software", LUTImplementation::Software}})
        .value(LUTImplementation::Software)
        .doc("Allows to define where the LUT operation shall take place")
        .level(Level::Expert)
        .onChange(operations);
    // The camera adds its mappings, if it has a table of its own; until then the one it would offer stands.
    list.addInt(LUTOperationsEntry::LUTMappingHardware, "LUTMappingHardware")
        .value(LUTMapping::k10To8)
        .doc("Selects the LUT mapping for hardware based implementations")
        .level(Level::Expert)
        .onChange(operations);
    list.addInt(LUTOperationsEntry::LUTMappingSoftware, "LUTMappingSoftware")
        .dict(kSoftwareMappings)
        .value(LUTMapping::k8To8)
        .doc("Selects the LUT mapping for software based implementations")
        .level(Level::Expert)
        .onChange(operations);
    const ListBuilder luts = list.addList(LUTOperationsEntry::LUTs, "LUTs", CompFlag::Normal)
                                 .doc("Contains features that can be configured per LUT")
                                 .level(Level::Advanced);

    // Start limits for the per-LUT features, taken from the same mapping that LUTMappingSoftware
    // starts with. PropertyChanged replaces them when another mapping is chosen.
    const LUTMapping mapping(LUTMapping::k8To8);
    // Worked through for inputs between 0 and 1: with Gamma 2 and GammaAlpha 0, an input of 0.25
    // gives 0.5. With GammaAlpha 0.1 it gives 1.1 * 0.5 - 0.1 = 0.45. An input of 1 gives 1 for
    // each alpha.
    const std::string gammaDoc =
        "The following formula is used for the gamma LUT calculation: (1 + GammaAlpha)*inputValue^(1/Gamma) - "
        "GammaAlpha";
    for (int i = 0; i < CPrepareMsg::LUT_COUNT; ++i) {
        const ListBuilder lut = luts.addList(i, "LUT-" + std::to_string(i), CompFlag::Normal)
                                    .doc(lutDescription(i))
                                    .description(lutDescription(i))
                                    .level(Level::Advanced);
        lut.addDouble(LUTEntry::Gamma, "Gamma")
            .range(0.01, 10.0, 0.01)
            .value(1.0)
            .doc(gammaDoc)
            .level(Level::Advanced)
            .onChange(gammaValue);
        lut.addDouble(LUTEntry::GammaAlpha, "GammaAlpha")
            .range(0.0, 1.0, 0.001)
            .value(0.0)
            .doc(gammaDoc)
            .level(Level::Expert)
            .onChange(gammaValue);
        lut.addInt(LUTEntry::GammaMode, "GammaMode")
            .dict(kGammaModes)
            .value(LUTGammaMode::Standard)
            .doc("When 'LUTMode' is set to 'Gamma' this allows the selection of the gamma mode")
            .level(Level::Expert)
            .onChange(gammaMode);
        lut.addInt(LUTEntry::GammaStartThreshold, "GammaStartThreshold", kTunableFixed)
            .min(1)
            .value(12)
            .doc(
                "This property defines the first input value, that shall be transformed to the corresponding output "
                "using gamma correction in GammaMode = LinearStart. Values below that threshold will be transformed "
                "using linear interpolation.")
            .level(Level::Expert)
            .onChange(gammaValue);
        // The start value of 2 has to match the two elements given to InputValues and OutputValues
        // below; later on InterpolationValueCountChanged keeps the three in step.
        lut.addInt(LUTEntry::ValueCount, "ValueCount", kTunable)
            .range(1, mapping.size())
            .value(2)
            .value(2, ValueIndex::Default)
            .doc("This property defines the number of input to output value pairs used for interpolated LUT modes.")
            .level(Level::Advanced)
            .onChange(valueCount);
        // Pairs with OutputValues by position: element n here goes with element n there, so both
        // arrays need the same length.
        lut.addInt(LUTEntry::InputValues, "InputValues", kTunableArray)
            .count(2)
            .min(0)
            .values({0, mapping.maxIn()})
            .doc(
                "This property contains the input values that shall be transformed to the corresponding output values "
                "specified in the OutputValues property. Values between two value pairs will be interpolated with the "
                "selected interpolation method.")
            .level(Level::Advanced)
            .onChange(interpolationValues);
        lut.addInt(LUTEntry::OutputValues, "OutputValues", kTunableArray)
            .count(2)
            .min(0)
            .values({mapping.maxOut(), 0})
            .doc(
                "This property contains the output values for the corresponding input values specified in the "
                "InputValues property. Values between two value pairs will be interpolated with the selected "
                "interpolation method.")
            .level(Level::Advanced)
            .onChange(interpolationValues);
        // Needs no change handler, since Prepare reads these values directly and no stored table
        // depends on them. The length and the upper limit are set by PropertyChanged.
        lut.addInt(LUTEntry::DirectValues, "DirectValues", kTunableArray)
            .min(0)
            .doc("When 'LUTMode' is set to 'Direct' this allows a 1:1 access to the LUT values")
            .level(Level::Advanced);
        lut.addString(LUTEntry::FileName, "FileName")
            .value("")
            .doc("Selects the filename for import/export operations")
            .level(Level::Advanced);
        lut.addMethod(LUTEntry::Import, "Import@i", handler<&CImageProcFuncLUT::FileImport>(this), kImportFlags)
            .doc(
                "Currently this operation will support *.csv-files with ',' or ';' as separators only. For 'LUTMode = "
                "Direct' use one output value per line, for 'LUTMode = Interpolated' use one pair of "
                "<inputValue><',' or ';'><outputValue>(e.g. 2;3) per line")
            .level(Level::Advanced);
    }
}

// Only sets a flag, so a series of changes costs one calculation at the next Prepare. The lock is
// needed because currentTable reads and replaces entries of the same map.
void CImageProcFuncLUT::markChanged(CCompAccess lut) {
    const std::lock_guard lock(m_tablesLock);
    // The subscript creates an entry if this LUT has no table yet, so the mark is kept for the
    // first call of currentTable.
    m_tables[lut.hObj()].changed = true;
    // Settings derived from this one may inherit the value that changed: their table of the same LUT is redone too.
    for (auto& [handle, table] : m_tables) {
        // Compares positions only: a change in LUT-2 marks each stored table with index 2,
        // whichever settings it belongs to. Marking one too many costs a recalculation, while
        // missing one would leave old values in use.
        if (CCompAccess(handle).compIndex() == lut.compIndex()) {
            table.changed = true;
        }
    }
}

void CImageProcFuncLUT::markAllChanged(CCompAccess luts) {
    // The lock is taken anew for each LUT, so a Prepare running at the same time can find some
    // LUTs marked and others not yet.
    forEachLUT(luts, [this](CCompAccess lut) { markChanged(lut); });
}

// Derives everything from the present settings and not from what has just changed, which is why
// the switch, the mode, the implementation and both mappings can share it.
int CImageProcFuncLUT::PropertyChanged(CCompAccess changed) {
    return HandlePropertyChange("ox::CImageProcFuncLUT::PropertyChanged", [&] {
        const bool disabled = changed[LUTOperationsEntry::LUTEnable].propReadI() == 0;
        const bool hardware = changed[LUTOperationsEntry::LUTImplementation].propReadI<LUTImplementation>() ==
                              LUTImplementation::Hardware;
        // The mapping of the chosen implementation alone sets the limits below; the other one is
        // hidden but keeps its value.
        const LUTMapping mapping(
            changed[hardware ? LUTOperationsEntry::LUTMappingHardware : LUTOperationsEntry::LUTMappingSoftware]
                .propReadI());
        const auto mode = changed[LUTOperationsEntry::LUTMode].propReadI<LUTMode>();
        changed[LUTOperationsEntry::LUTMode].setHidden(disabled);
        changed[LUTOperationsEntry::LUTInterpolationMode].setHidden(disabled || mode != LUTMode::Interpolated);
        changed[LUTOperationsEntry::LUTImplementation].setHidden(disabled);
        changed[LUTOperationsEntry::LUTMappingHardware].setHidden(disabled || !hardware);
        changed[LUTOperationsEntry::LUTMappingSoftware].setHidden(disabled || hardware);
        const CCompAccess luts = changed[LUTOperationsEntry::LUTs];
        luts.setHidden(disabled);

        forEachLUT(luts, [&](CCompAccess lut) {
            lut.setHidden(disabled);
            const CCompAccess first = lut.compFirstChild();
            IntBuilder(first[LUTEntry::GammaStartThreshold]).max(mapping.maxOut());
            const IntBuilder direct(first[LUTEntry::DirectValues]);
            // Direct mode has one output value for each possible input, so the length follows the
            // size of the mapping and the upper limit its largest output.
            direct.count(static_cast<std::size_t>(mapping.size())).max(mapping.maxOut());
            setMaxValueCount(direct, mapping.size());
            // There can be no more points than the mapping has input values. Outputs and inputs
            // get separate limits, because a mapping may have a different depth on each side.
            IntBuilder(first[LUTEntry::ValueCount]).max(mapping.size());
            IntBuilder(first[LUTEntry::OutputValues]).max(mapping.maxOut());
            IntBuilder(first[LUTEntry::InputValues]).max(mapping.maxIn());

            // Takes visibility while setHidden takes the opposite, hence the negation. It ignores
            // the filter's switch, which is applied to the enclosing LUT list instead.
            const auto show = [&](std::initializer_list<LUTEntry> entries, bool visible) {
                for (const LUTEntry entry : entries) {
                    first[entry].setHidden(!visible);
                }
            };
            // Initialised straight from braces, which keeps the underlying array alive as long as
            // the variable. A list assigned later from a temporary would refer to an array that is
            // gone.
            const std::initializer_list<LUTEntry> gammaEntries = {LUTEntry::Gamma, LUTEntry::GammaAlpha,
                                                                  LUTEntry::GammaMode};
            const std::initializer_list<LUTEntry> pointEntries = {LUTEntry::ValueCount, LUTEntry::OutputValues,
                                                                  LUTEntry::InputValues};
            if (mode == LUTMode::Gamma) {
                show(gammaEntries, true);
                // Repeats the rule of GammaModeChanged, because entering Gamma mode has to restore
                // the right state without the gamma mode itself changing.
                show({LUTEntry::GammaStartThreshold},
                     first[LUTEntry::GammaMode].propReadI<LUTGammaMode>() == LUTGammaMode::LinearStart);
                show(pointEntries, false);
                show({LUTEntry::DirectValues, LUTEntry::Import, LUTEntry::FileName}, false);
                // The mapping may be what changed, and it shapes the whole curve, so the table is
                // marked in any case.
                markChanged(lut);
            } else if (mode == LUTMode::Direct) {
                show(gammaEntries, false);
                show({LUTEntry::GammaStartThreshold}, false);
                show(pointEntries, false);
                // No mark is set in this mode, as Prepare takes DirectValues as they are and never
                // asks currentTable for them.
                show({LUTEntry::DirectValues, LUTEntry::Import, LUTEntry::FileName}, true);
            } else {
                show(gammaEntries, false);
                show({LUTEntry::GammaStartThreshold, LUTEntry::DirectValues}, false);
                show(pointEntries, true);
                show({LUTEntry::Import, LUTEntry::FileName}, true);
                // Also picks up a change of the interpolation mode made while another mode or the
                // software implementation was active, which InterpolationModeChanged does not
                // mark.
                markChanged(lut);
            }
        });
    });
}

int CImageProcFuncLUT::InterpolationModeChanged(CCompAccess changed) {
    return HandlePropertyChange("ox::CImageProcFuncLUT::InterpolationModeChanged", [&] {
        // With the software implementation the filter interpolates on each image.
        if (changed[LUTOperationsEntry::LUTEnable].propReadI() == 1 &&
            changed[LUTOperationsEntry::LUTMode].propReadI<LUTMode>() == LUTMode::Interpolated &&
            changed[LUTOperationsEntry::LUTImplementation].propReadI<LUTImplementation>() ==
                LUTImplementation::Hardware) {
            // This mark is essential: currentTable compares the mapping and the LUT mode but not
            // the interpolation mode, so without it a table made with Linear would still be served
            // after a change to Cubic.
            markAllChanged(changed[LUTOperationsEntry::LUTs]);
        }
    });
}

int CImageProcFuncLUT::InterpolationValueCountChanged(CCompAccess changed) {
    return HandlePropertyChange("ox::CImageProcFuncLUT::InterpolationValueCountChanged", [&] {
        const int count = changed[LUTEntry::ValueCount].propReadI();
        // Both arrays are resized together, so that each input keeps an output at the same
        // position.
        for (const LUTEntry entry : {LUTEntry::OutputValues, LUTEntry::InputValues}) {
            const CCompAccess values = changed[entry];
            values.setValCount(static_cast<std::size_t>(count));
            setMaxValueCount(values, count);
        }
        // The property that changed sits inside a LUT list, and compGetParam3 leads up to that
        // list. The tables are stored under the handle of the list, so marking the property's own
        // handle would miss them.
        markChanged(changed.compGetParam3());
    });
}

int CImageProcFuncLUT::InterpolationValuesChanged(CCompAccess changed) {
    // Shared by the input and the output array, as a change in either moves the same curve.
    return HandlePropertyChange("ox::CImageProcFuncLUT::InterpolationValuesChanged",
                                [&] { markChanged(changed.compGetParam3()); });
}

int CImageProcFuncLUT::GammaValueChanged(CCompAccess changed) {
    // Serves Gamma, GammaAlpha and GammaStartThreshold, which all feed the same table; which of
    // them changed makes no difference.
    return HandlePropertyChange("ox::CImageProcFuncLUT::GammaValueChanged",
                                [&] { markChanged(changed.compGetParam3()); });
}

int CImageProcFuncLUT::GammaModeChanged(CCompAccess changed) {
    return HandlePropertyChange("ox::CImageProcFuncLUT::GammaModeChanged", [&] {
        // The threshold matters in LinearStart alone, so the standard mode hides it.
        changed[LUTEntry::GammaStartThreshold].setHidden(changed[LUTEntry::GammaMode].propReadI<LUTGammaMode>() !=
                                                         LUTGammaMode::LinearStart);
        markChanged(changed.compGetParam3());
    });
}

// Returns the stored table of a LUT, recalculating it first if it is marked or was made for
// another mapping or mode. The lock is held during the calculation, so a handler that wants to
// mark the table waits and its mark is not wiped out by the result. The caller gets a copy, made
// before the lock is released.
std::vector<int> CImageProcFuncLUT::currentTable(CCompAccess lut, int mode, int interpolationMode, int mapping) {
    const std::lock_guard lock(m_tablesLock);
    Table& table = m_tables[lut.hObj()];
    // A table made for another mapping or mode would not fit, whatever the handlers have seen.
    if (table.changed || table.mapping != mapping || table.mode != mode) {
        // Works on a copy: if a calculation throws, the stored values and the mark stay as they
        // were and the next call tries again.
        std::vector<int> values = table.values;
        if (mode == static_cast<int>(LUTMode::Gamma)) {
            CalculateGammaLUT(lut, mapping, values);
        } else {
            // Stands for Interpolated, as Prepare calls this method for that mode and Gamma only.
            CalculateInterpolatedLUT(lut, interpolationMode, mapping, values);
        }
        // Filled by position: the values, the cleared mark, then the mapping and mode that the
        // next call compares against.
        table = {std::move(values), false, mapping, mode};
    }
    return table.values;
}

// Puts the tables and switches into the message before the predecessor is prepared, so that the
// stages in front find them there. The result of the predecessor is returned, and the filter gets
// its modes only if that succeeded.
int CImageProcFuncLUT::Prepare(CProcHead* request) {
    CData& data = GetData<CData>(request);
    const CCompAccess operations = GetSettings(request, ImageProcessingEntry::LUTOperations);
    const bool enabled = operations[LUTOperationsEntry::LUTEnable].propReadI() == 1;
    const int implementation = operations[LUTOperationsEntry::LUTImplementation].propReadI();
    const bool software = implementation == static_cast<int>(LUTImplementation::Software);
    CPrepareMsg& message = request->m_prepareMsg;
    if (enabled) {
        // Each implementation has its own mapping property, and the choice has to match the one in
        // PropertyChanged, which set the limits of the values read below.
        const int mapping =
            operations[software ? LUTOperationsEntry::LUTMappingSoftware : LUTOperationsEntry::LUTMappingHardware]
                .propReadI();
        const int mode = operations[LUTOperationsEntry::LUTMode].propReadI();
        const int interpolationMode = operations[LUTOperationsEntry::LUTInterpolationMode].propReadI();
        const CCompAccess luts = operations[LUTOperationsEntry::LUTs];
        for (int i = 0; i < CPrepareMsg::LUT_COUNT; ++i) {
            const CCompAccess lut = luts.child(i);
            const CCompAccess first = lut.compFirstChild();
            const auto index = static_cast<std::size_t>(i);
            if (software) {
                // The input values go along whatever the mode is, though only the interpolated
                // mode pairs them with the values chosen below.
                message.m_LUTLevels[index] = AllValues(first[LUTEntry::InputValues]);
            }
            switch (static_cast<LUTMode>(mode)) {
                case LUTMode::Interpolated:
                    // The software filter interpolates by itself and gets the bare points: inputs
                    // 0 and 255 travel as two levels with two outputs. The hardware path needs the
                    // finished table with the interpolation already worked out.
                    message.m_LUTValues[index] = software ? AllValues(first[LUTEntry::OutputValues])
                                                          : currentTable(lut, mode, interpolationMode, mapping);
                    break;
                case LUTMode::Gamma:
                    // Gamma is calculated here for both implementations, so the filter too
                    // receives a complete table.
                    message.m_LUTValues[index] = currentTable(lut, mode, interpolationMode, mapping);
                    break;
                case LUTMode::Direct:
                    message.m_LUTValues[index] = AllValues(first[LUTEntry::DirectValues]);
                    break;
            }
        }
        if (software) {
            // Only the software filter restricts the formats, and it has to do so before
            // PreparePredecessor runs.
            NarrowFormats(request, data.filter);
        }
    }
    // With the hardware implementation the filter stays off, otherwise the image would pass
    // through a table twice.
    SwitchFilter(request, data.filter, enabled && software);
    // Written even when the filter is off, so a request that is used again does not keep the
    // switch of its last run. The levels and values are not cleared then, so a reader has to check
    // this flag first.
    message.m_LUTEnable = enabled;
    message.m_LUTImplementation = implementation;
    const int result = PreparePredecessor(request);
    if (result == Result::Ok && enabled) {
        data.filter.SetLUTMode(operations[LUTOperationsEntry::LUTMode].propReadI());
        data.filter.SetInterpolationMode(operations[LUTOperationsEntry::LUTInterpolationMode].propReadI());
    }
    return result;
}

int CImageProcFuncLUT::Execute(CProcHead* request) {
    CData& data = GetData<CData>(request);
    // Relies on the switch Prepare set for this request, so a setting changed in the meantime has
    // no effect on an image already under way.
    if (data.filter.IsEnabled()) {
        RunFilter(request, data.filter);
    }
    // Comes after the filter, so the next stage works on the result; with the filter off the
    // request is just passed on.
    return ExecuteSuccessor(request);
}

}  // namespace ox
