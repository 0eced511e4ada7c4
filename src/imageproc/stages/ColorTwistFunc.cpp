/*
 * Combines up to three colour matrices into one and hands it to the colour-twist filter. The work
 * is split in two: a change handler recomputes the resulting matrix whenever a linked setting
 * changes and stores it in read-only rows of the same list, and Prepare merely reads those rows.
 * The settings list is therefore the only link between the halves, and Prepare relies on the
 * handler having kept the rows current. Switches that are off contribute the identity, which
 * matches the default values of the rows.
 */
#include "imageproc/stages/ColorTwistFunc.h"

#include <cstdio>
#include <string>

#include "driverbase/Driver.h"
#include "driverbase/ProcHead.h"
#include "foundation/LogMsgWriter.h"
#include "imageproc/filters/MatrixProduct.h"

namespace ox {

namespace {

constexpr std::uint32_t kRowFlags = CompFlag::Normal | CompFlag::Array;       // 71
// Read-only rows are still written by the handler, through propWriteF.
constexpr std::uint32_t kResultFlags = CompFlag::ReadOnly | CompFlag::Array;  // 69
constexpr const char* kChanged = "ox::CColorTwistFunc::ColorTwistFeatureChanged";

constexpr ColourMatrix kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// One table row supplies both the dictionary entry of the output mode and the matrix looked up for
// it, so a new colour space needs an enumerator and a row here.
struct OutputConversion {
    OutputCorrectionMode mode;
    const char* name;
    ColourMatrix matrix;
};

// From CIE XYZ to linear RGB of each colour space; those for D50 adapted by the Bradford method.
constexpr OutputConversion kOutputConversions[] = {
    {OutputCorrectionMode::XYZToAdobeRGB_D50,
     "XYZToAdobeRGB_D50",
     {{{1.9624274, -0.6105343, -0.3413404}, {-0.9787684, 1.9161415, 0.0334540}, {0.0286869, -0.1406752, 1.3487655}}}},
    {OutputCorrectionMode::XYZTosRGB_D50,
     "XYZTosRGB_D50",
     {{{3.1338561, -1.6168667, -0.4906146}, {-0.9787684, 1.9161415, 0.0334540}, {0.0719453, -0.2289914, 1.4052427}}}},
    {OutputCorrectionMode::XYZToWideGamutRGB_D50,
     "XYZToWideGamutRGB_D50",
     {{{1.4628067, -0.1840623, -0.2743606}, {-0.5217933, 1.4472381, 0.0677227}, {0.0349342, -0.0968930, 1.2884099}}}},
    {OutputCorrectionMode::XYZToAdobeRGB_D65,
     "XYZToAdobeRGB_D65",
     {{{2.0413690, -0.5649464, -0.3446944}, {-0.9692660, 1.8760108, 0.0415560}, {0.0134474, -0.1183897, 1.0154096}}}},
    {OutputCorrectionMode::XYZTosRGB_D65,
     "XYZTosRGB_D65",
     {{{3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560}, {0.0556434, -0.2040259, 1.0572252}}}},
};

// The code doubles as the value of the input mode in the dictionary, which lets a user pick a
// model by hand and lets the driver's answer be looked up in the same way.
struct DeviceModel {
    int code;
    const char* name;
    ColourMatrix matrix;
};

// The models of the colour boards. No measured calibration is included: each corrects nothing until one is.
constexpr DeviceModel kDeviceModels[] = {
    {0x10040001, "Kestrel_10040001", kIdentity}, {0x10040002, "Kestrel_10040002", kIdentity},
    {0x10040003, "Kestrel_10040003", kIdentity}, {0x10040006, "Kestrel_10040006", kIdentity},
    {0x10040007, "Kestrel_10040007", kIdentity}, {0x1004000B, "Kestrel_1004000B", kIdentity},
    {0x1004000C, "Kestrel_1004000C", kIdentity},
};

// Describes three consecutive list entries, one per matrix row. With 4 values a row has an extra
// last column that takes no part in the 3 x 3 products.
struct Group {
    const char* name;
    ColorTwistEntry firstRow;
    int values;
};
constexpr Group kInput{"ColorTwistInputCorrectionMatrix", ColorTwistEntry::InputCorrectionMatrixRow0, 3};
constexpr Group kTwist{"ColorTwist", ColorTwistEntry::Row0, 4};
constexpr Group kOutput{"ColorTwistOutputCorrectionMatrix", ColorTwistEntry::OutputCorrectionMatrixRow0, 3};
constexpr Group kResult{"ColorTwistResultingMatrix", ColorTwistEntry::ResultingMatrixRow0, 4};

// Works only while the three row entries of a matrix are numbered consecutively.
int entryOf(ColorTwistEntry first, int row) {
    return static_cast<int>(first) + row;
}

// A 3 x 3 working matrix that frees itself.
struct Working {
    Working() : m(AllocMatrix2D(3, 3)) {}
    // Copying is ruled out because both objects would free the same matrix in their destructors.
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;
    ~Working() { FreeMatrix2D(m); }

    void set(const ColourMatrix& from) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m[i][j] = from[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            }
        }
    }
    // Takes the first three values of each row; the fourth value of a twist row is left for the
    // caller to fetch.
    void readRows(CCompAccess changed, ColorTwistEntry first) {
        for (int i = 0; i < 3; ++i) {
            const CCompAccess row = changed[entryOf(first, i)];
            for (int j = 0; j < 3; ++j) {
                m[i][j] = row.propReadF(j);
            }
        }
    }

    Matrix2D m;
};

}  // namespace

// An empty answer means an unknown model, which is different from a known model whose matrix
// happens to be the identity.
std::optional<ColourMatrix> deviceColourCorrection(int modelCode) {
    for (const DeviceModel& model : kDeviceModels) {
        if (model.code == modelCode) {
            return model.matrix;
        }
    }
    return std::nullopt;
}

// Builds the list first and links the handler last, so the default values set on the way do not
// reach it. Nothing is lost by that: all switches start at 0, and the resulting rows start as the
// identity with a zero fourth column, which is what the handler would compute.
CColorTwistFunc::CColorTwistFunc(CDriver* driver) : FilterStage(driver) {
    const CCompAccess handlerMethod = RegisterHandler("ColorTwistFeatureChangedHandler@ii",
                                                      handler<&CColorTwistFunc::ColorTwistFeatureChanged>(this));
    const ListBuilder list =
        GetImageProcessingList()
            .addList(ImageProcessingEntry::ColorTwist, "ColorTwist")
            .doc("Features in this list will allow to apply various color transformation matrices.")
            .level(Level::Expert);
    const auto addRows = [&](const Group& group, std::uint32_t flags, double limit) {
        for (int i = 0; i < 3; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%sRow%d", group.name, i);
            const DoubleBuilder row = list.addDouble(entryOf(group.firstRow, i), name, flags)
                                          .count(static_cast<std::size_t>(group.values))
                                          .format("%8.5f")
                                          .range(-limit, limit, 1e-05);
            // Ones go on the diagonal and zeros elsewhere, so row 1 of a four-value group starts
            // as 0, 1, 0, 0.
            for (int j = 0; j < group.values; ++j) {
                row.value(i == j ? 1.0 : 0.0, j);
            }
            row.level(Level::Expert);
        }
    };
    const auto addSwitch = [&](const Group& group, ColorTwistEntry entry) {
        return list.addInt(entry, std::string(group.name) + "Enable").dict(kOffOn).value(0).level(Level::Expert);
    };
    addSwitch(kInput, ColorTwistEntry::InputCorrectionMatrixEnable);
    const IntBuilder inputMode =
        list.addInt(ColorTwistEntry::InputCorrectionMatrixMode, std::string(kInput.name) + "Mode").level(Level::Expert);
    addRows(kInput, kRowFlags, 100.0);
    addSwitch(kTwist, ColorTwistEntry::Enable);
    addRows(kTwist, kRowFlags, 100.0);
    addSwitch(kOutput, ColorTwistEntry::OutputCorrectionMatrixEnable);
    const IntBuilder outputMode =
        list.addInt(ColorTwistEntry::OutputCorrectionMatrixMode, std::string(kOutput.name) + "Mode")
            .level(Level::Expert);
    addRows(kOutput, kRowFlags, 100.0);
    addRows(kResult, kResultFlags, 10000.0);

    inputMode.dict({{"User", InputCorrectionMode::User}, {"DeviceSpecific", InputCorrectionMode::DeviceSpecific}});
    // The models join User and DeviceSpecific in one dictionary, so their codes must differ from
    // those two values.
    for (const DeviceModel& model : kDeviceModels) {
        inputMode.propAddTranslationEntry(model.name, model.code);
    }
    inputMode.value(InputCorrectionMode::DeviceSpecific)
        .doc(
            "User: A user-defined correction matrix using the properties 'ColorTwistInputCorrectionMatrixRow0' to "
            "'ColorTwistInputCorrectionMatrixRow2' will be used\nDeviceSpecific: For known sensors the color "
            "correction matrix of that sensor will be used. For unknown sensors a default matrix will be used\n"
            "Other: The selected correction matrix will be used");
    outputMode.dict({{"User", OutputCorrectionMode::User}});
    for (const OutputConversion& conversion : kOutputConversions) {
        outputMode.propAddTranslationEntry(conversion.name, conversion.mode);
    }
    outputMode.value(OutputCorrectionMode::XYZToAdobeRGB_D50);

    // The loop stops before the resulting rows because the handler writes them itself; linking
    // them would make it answer its own writes. This needs the resulting rows to be numbered after
    // every other entry of the list, and the others to run from 0 without gaps.
    for (int entry = 0; entry < static_cast<int>(ColorTwistEntry::ResultingMatrixRow0); ++entry) {
        list.child(entry).compLink(handlerMethod);
    }
}

int CColorTwistFunc::ColorTwistFeatureChanged(CCompAccess changed) {
    return HandlePropertyChange(kChanged, [&] { updateResultingMatrix(changed); });
}

// Recomputes everything from the current settings, whichever entry changed. It first shows or
// hides the entries that matter for the chosen modes, then builds the three factors and stores
// their product.
void CColorTwistFunc::updateResultingMatrix(CCompAccess changed) {
    const auto on = [&](ColorTwistEntry entry) { return changed[entry].propReadI() != 0; };
    const auto hideRows = [&](ColorTwistEntry first, bool hidden) {
        for (int i = 0; i < 3; ++i) {
            changed[entryOf(first, i)].setHidden(hidden);
        }
    };
    const bool inOn = on(ColorTwistEntry::InputCorrectionMatrixEnable);
    const int inputMode = changed[ColorTwistEntry::InputCorrectionMatrixMode].propReadI();
    changed[ColorTwistEntry::InputCorrectionMatrixMode].setHidden(!inOn);
    // The input rows show only if they are both switched on and chosen by the mode. With the
    // switch on and the default DeviceSpecific, the mode is visible but its rows stay hidden.
    hideRows(ColorTwistEntry::InputCorrectionMatrixRow0,
             !(inOn && inputMode == static_cast<int>(InputCorrectionMode::User)));
    const bool twistOn = on(ColorTwistEntry::Enable);
    hideRows(ColorTwistEntry::Row0, !twistOn);
    const bool outOn = on(ColorTwistEntry::OutputCorrectionMatrixEnable);
    const int outputMode = changed[ColorTwistEntry::OutputCorrectionMatrixMode].propReadI();
    changed[ColorTwistEntry::OutputCorrectionMatrixMode].setHidden(!outOn);
    hideRows(ColorTwistEntry::OutputCorrectionMatrixRow0,
             !(outOn && outputMode == static_cast<int>(OutputCorrectionMode::User)));

    // A matrix that is off, or that names nothing known, corrects nothing.
    Working output, twist, input, product, result;
    output.set(kIdentity);
    twist.set(kIdentity);
    input.set(kIdentity);
    if (outOn) {
        if (outputMode == static_cast<int>(OutputCorrectionMode::User)) {
            output.readRows(changed, ColorTwistEntry::OutputCorrectionMatrixRow0);
        }
        // No table row carries the mode User, so the search leaves matrix values just read from
        // the user's rows untouched.
        for (const OutputConversion& conversion : kOutputConversions) {
            if (static_cast<int>(conversion.mode) == outputMode) {
                output.set(conversion.matrix);
            }
        }
    }
    if (twistOn) {
        twist.readRows(changed, ColorTwistEntry::Row0);
    }
    if (inOn) {
        int code = inputMode;
        if (code == static_cast<int>(InputCorrectionMode::DeviceSpecific)) {
            // The driver's answer replaces the mode and goes through the same choices, so it may
            // name a model or even User.
            code = GetDriver()->GetDeviceColorCorrectionMode();
        }
        if (code == static_cast<int>(InputCorrectionMode::User)) {
            input.readRows(changed, ColorTwistEntry::InputCorrectionMatrixRow0);
        } else if (const auto model = deviceColourCorrection(code)) {
            // Reached with DeviceSpecific only if the driver gave that very value back, which
            // names no model. The input then stays the identity, as it does for any other unknown
            // code, but only this case is logged.
            input.set(*model);
        } else if (code == static_cast<int>(InputCorrectionMode::DeviceSpecific)) {
            GetLogWriter()->writeError("%s: Device specific correction mode detected.\n", kChanged);
        }
    }
    // The result is output x twist x input, so a colour meets the input correction first. The
    // order matters: if twist row 0 is 0, 1, 0 and the input matrix doubles green, the result has
    // 2 at row 0, column 1; with those two swapped it would have 1.
    MultiplyMatrices(3, 3, 3, output.m, twist.m, product.m);
    MultiplyMatrices(3, 3, 3, product.m, input.m, result.m);
    for (int i = 0; i < 3; ++i) {
        const CCompAccess row = changed[entryOf(ColorTwistEntry::ResultingMatrixRow0, i)];
        for (int j = 0; j < 3; ++j) {
            row.propWriteF(result.m[i][j], j);
        }
        // The fourth column comes from the twist rows alone and must be reset to 0 when the twist
        // is off, or values from an earlier setting would linger.
        row.propWriteF(twistOn ? changed[entryOf(ColorTwistEntry::Row0, i)].propReadF(3) : 0.0, 3);
    }
}

// Switches the filter on or off before preparing the predecessor, and fills it in only after that
// has succeeded. A failure is returned unchanged, with the filter's rows and output format
// untouched.
int CColorTwistFunc::Prepare(CProcHead* request) {
    CFltColorTwist& filter = GetFilter(request);
    const CCompAccess settings = GetSettings(request, ImageProcessingEntry::ColorTwist);
    // One active switch is enough, because the resulting rows already include whichever matrices
    // are on.
    const bool works = settings[ColorTwistEntry::Enable].propReadI() != 0 ||
                       settings[ColorTwistEntry::InputCorrectionMatrixEnable].propReadI() != 0 ||
                       settings[ColorTwistEntry::OutputCorrectionMatrixEnable].propReadI() != 0;
    EnableFilter(request, filter, works);
    const int result = PreparePredecessor(request);
    if (result == Result::Ok && works) {
        // Red first in the setting, blue first in the filter.
        for (int k = 0; k < 3; ++k) {
            const CCompAccess row = settings[entryOf(ColorTwistEntry::ResultingMatrixRow0, k)];
            // Both rows and columns are reversed. With only XYZToAdobeRGB_D50 active, row 0 holds
            // about 1.962, -0.611, -0.341, 0 and becomes filter row 2 with -0.341, -0.611, 1.962,
            // 0; the fourth value keeps its place.
            filter.SetRow(2 - k, row.propReadF(2), row.propReadF(1), row.propReadF(0), row.propReadF(3));
        }
        // The format is read after the predecessor has been prepared, so it reflects what that
        // step left in the message.
        filter.SetOutputFormat(request->m_prepareMsg.m_pixelFormat);
    }
    return result;
}

}  // namespace ox
