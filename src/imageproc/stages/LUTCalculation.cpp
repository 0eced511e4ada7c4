// The tables of the look-up-table stage, worked out from the features of one LUT list, and the import of support
// points or table values from a file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "driverbase/Driver.h"
#include "foundation/Error.h"
#include "foundation/LogMsgWriter.h"
#include "foundation/ObjectHandler.h"
#include "foundation/StringHelpers.h"
#include "imageproc/stages/ImageProcFuncLUT.h"
#include "platform/os/Files.h"
#include "platform/primitives/LookUp.h"
#include "platform/properties/PropError.h"

namespace ox {

namespace {

constexpr int kMaxBits = 16;

// A mapping whose depths are out of reach is held to 1 to 16 bits on each side.
LUTMapping usableMapping(int value) {
    LUTMapping mapping(value);
    mapping.inputBits = std::clamp(mapping.inputBits, 1, kMaxBits);
    mapping.outputBits = std::clamp(mapping.outputBits, 1, kMaxBits);
    return mapping;
}

// Truncated toward zero and held to 0 ... maxOut.
int clampOutput(double value, int maxOut) {
    if (!(value > 0.0)) {
        return 0;
    }
    return value >= maxOut ? maxOut : static_cast<int>(value);
}

}  // namespace

void CImageProcFuncLUT::CalculateGammaLUT(CCompAccess lut, int mappingValue, std::vector<int>& table) {
    const CCompAccess first = lut.compFirstChild();
    const LUTMapping mapping = usableMapping(mappingValue);
    const int size = mapping.size();
    table.resize(static_cast<std::size_t>(size));
    const auto mode = first[LUTEntry::GammaMode].propReadI<LUTGammaMode>();
    const double inverse = 1.0 / first[LUTEntry::Gamma].propReadF();
    const double alpha = first[LUTEntry::GammaAlpha].propReadF();
    const double maxIn = mapping.maxIn();
    const double maxOut = mapping.maxOut();
    const auto curve = [&](int x) {
        return std::trunc(((1.0 + alpha) * std::pow(x / maxIn, inverse) - alpha) * maxOut);
    };

    int firstOnCurve = 0;
    if (mode == LUTGammaMode::LinearStart) {
        // A threshold beyond the table leaves all of it but the last entry on the straight line.
        const int threshold = std::clamp(first[LUTEntry::GammaStartThreshold].propReadI(), 1, mapping.maxIn());
        const double slope = curve(threshold) / threshold;
        for (int i = 0; i < threshold; ++i) {
            table[static_cast<std::size_t>(i)] = clampOutput(std::trunc(i * slope), mapping.maxOut());
        }
        firstOnCurve = threshold;
    } else if (mode != LUTGammaMode::Standard) {
        return;
    }
    for (int i = firstOnCurve; i < size; ++i) {
        table[static_cast<std::size_t>(i)] = clampOutput(curve(i), mapping.maxOut());
    }
}

void CImageProcFuncLUT::CalculateInterpolatedLUT(CCompAccess lut, int interpolationMode, int mappingValue,
                                                 std::vector<int>& table) const {
    constexpr const char* kWhere = "ox::CImageProcFuncLUT::CalculateInterpolatedLUT";
    LogMsgWriter* log = GetLogWriter();
    if (log != nullptr) {
        log->writeDebug("%s: %x %d %d\n", kWhere, lut.hObj(), interpolationMode, mappingValue);
    }
    const CCompAccess first = lut.compFirstChild();
    const LUTMapping mapping = usableMapping(mappingValue);
    const int size = mapping.size();
    const int maxIn = mapping.maxIn();
    const int maxOut = mapping.maxOut();
    table.resize(static_cast<std::size_t>(size));
    const double ratio = static_cast<double>(maxOut) / maxIn;

    // Points left over from another mapping, or more points counted than given, must not reach past the table.
    std::vector<int> in = AllValues(first[LUTEntry::InputValues]);
    std::vector<int> out = AllValues(first[LUTEntry::OutputValues]);
    const auto count = static_cast<std::size_t>(
        std::clamp<int>(first[LUTEntry::ValueCount].propReadI(), 0, static_cast<int>(std::min(in.size(), out.size()))));
    in.resize(count);
    out.resize(count);
    for (int& level : in) {
        level = std::clamp(level, 0, maxIn);
    }

    int pos = 0;
    const auto put = [&](int value) { table[static_cast<std::size_t>(pos++)] = value; };
    if (count > 0) {
        while (pos < in[0]) {
            put(static_cast<int>(pos * ratio));
        }
    }
    switch (static_cast<LUTInterpolationMode>(interpolationMode)) {
        case LUTInterpolationMode::Threshold:
            for (std::size_t j = 1; j < count; ++j) {
                while (pos < in[j]) {
                    put(clampOutput(out[j - 1], maxOut));
                }
            }
            break;
        case LUTInterpolationMode::Linear:
            for (std::size_t j = 1; j < count; ++j) {
                const bool last = j == count - 1;
                const int run = in[j] - in[j - 1];
                // Two points at one input make a step, not a division by zero.
                const double slope = run > 0 ? static_cast<double>(out[j] - out[j - 1]) / run : 0.0;
                const double offset = out[j] - slope * in[j];
                while (pos < in[j] + (last ? 1 : 0)) {
                    put(clampOutput(std::trunc(slope * pos + offset), maxOut));
                }
            }
            break;
        case LUTInterpolationMode::Cubic: {
            // Only points that rise span a curve. The outputs are scaled up for precision where they can be.
            std::vector<std::int32_t> levels, values;
            const int scale = maxOut * 4 <= 0xFFFF ? 4 : 1;
            for (std::size_t j = 0; j < count; ++j) {
                if (levels.empty() || in[j] > levels.back()) {
                    levels.push_back(in[j]);
                    values.push_back(std::clamp(out[j], 0, maxOut) * scale);
                }
            }
            if (levels.size() < 2) {
                break;
            }
            std::vector<std::uint16_t> curve(static_cast<std::size_t>(size));
            for (int i = 0; i < size; ++i) {
                curve[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
            }
            const prim::LevelTable points{values.data(), levels.data(), static_cast<int>(levels.size())};
            CheckPrimitive(
                prim::lookUp<std::uint16_t, 1>({curve.data(), size * 2, size, 1}, {points}, prim::Interpolation::Cubic),
                kWhere, "ippiLUT_Cubic_16s_C1IR");
            // A curve that overshoots is held to the range of the output rather than wrapping.
            pos = std::max(pos, levels.front());
            while (pos <= levels.back()) {
                put(std::min(curve[static_cast<std::size_t>(pos)] / scale, maxOut));
            }
            break;
        }
        default:
            break;
    }
    while (pos <= maxIn) {
        put(clampOutput(std::trunc(pos * ratio), maxOut));
    }
    if (log != nullptr) {
        log->writeDebug("%s: Interpolated LUT-%d\n", kWhere, static_cast<int>(lut.compIndex()));
        for (int i = 0; i < size; ++i) {
            log->writeDebug("%s: [%4d]: %d\n", kWhere, i, table[static_cast<std::size_t>(i)]);
        }
    }
}

int CImageProcFuncLUT::FileImport(const MethodCall& call) {
    constexpr const char* kWhere = "ox::CImageProcFuncLUT::FileImport";
    LogMsgWriter* log = GetLogWriter();
    const auto error = [log](const char* format, const auto&... arguments) {
        if (log != nullptr) {
            log->writeError(format, kWhere, arguments...);
        }
    };
    // What the import replaces, so that a refused value leaves the table as it was.
    std::vector<std::pair<CCompAccess, std::vector<int>>> saved;
    try {
        const CCompAccess lut = call.self.compGetParam3();
        const CCompAccess first = lut.compFirstChild();
        const CCompAccess modeProperty = lut.compGetParam3()[LUTOperationsEntry::LUTMode];
        const auto mode = modeProperty.propReadI<LUTMode>();
        std::size_t valuesPerLine = 0;
        std::size_t lineLimit = 0;
        if (mode == LUTMode::Interpolated) {
            valuesPerLine = 2;
            lineLimit = static_cast<std::size_t>(std::max(first[LUTEntry::ValueCount].propReadI(ValueIndex::Max), 0));
        } else if (mode == LUTMode::Direct) {
            valuesPerLine = 1;
            lineLimit = static_cast<std::size_t>(first[LUTEntry::DirectValues].valCount());
        } else {
            error("%s: ERROR! LUT mode %s does not support file imports.\n", modeProperty.propReadFormatted().c_str());
            return Result::NotAvailable;
        }
        const std::string name = first[LUTEntry::FileName].propReadS();
        if (name.empty()) {
            error("%s: ERROR! Not input file name specified.\n");
            return Result::MissingParameter;
        }
        int result = Result::Ok;
        if (!endsWith(name, ".csv")) {
            error("%s: ERROR! Invalid file type. Supported file extensions: %s.\n", ".csv");
            result = Result::MissingParameter;
        }
        // Read whole before any value is taken: a folder or a device opens as a stream that yields no line, and a
        // read that fails part way would import the lines before it as if they were the file.
        std::error_code notAFile;
        const std::optional<std::string> content =
            std::filesystem::is_regular_file(name, notAFile) ? os::readFile(name) : std::nullopt;
        if (!content) {
            error("%s: ERROR! Failed to open file %s.\n", name.c_str());
            return Result::FileOpenFailed;
        }
        std::vector<std::vector<std::string>> columns(valuesPerLine);
        std::istringstream file(*content);
        std::string line;
        while (columns[0].size() < lineLimit && std::getline(file, line)) {
            // Files written on other systems end their lines in CR LF.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.empty()) {
                continue;
            }
            std::vector<std::string> values;
            if (split(line, ",;", values) == 0) {
                continue;
            }
            if (values.size() < valuesPerLine) {
                error("%s: ERROR while importing LUT file: Strange line in file detected: %s(not enough data)\n",
                      line.c_str());
                result = PropError::InvalidFileContent;
                break;
            }
            for (std::size_t k = 0; k < valuesPerLine; ++k) {
                columns[k].push_back(values[k]);
            }
        }
        if (result == Result::Ok && columns[0].empty()) {
            // A file without a single value would replace nothing and yet report an import.
            error("%s: ERROR while importing LUT file: No values found in file %s.\n", name.c_str());
            result = PropError::InvalidFileContent;
        }
        if (result != Result::Ok) {
            return result;
        }
        if (mode == LUTMode::Interpolated) {
            const CCompAccess valueCount = first[LUTEntry::ValueCount];
            for (const CCompAccess property : {first[LUTEntry::InputValues], first[LUTEntry::OutputValues]}) {
                saved.emplace_back(property, AllValues(property));
            }
            saved.emplace_back(valueCount, AllValues(valueCount));
            valueCount.propWriteI(static_cast<int>(columns[0].size()));
            first[LUTEntry::InputValues].propWriteStrings(columns[0], 0);
            first[LUTEntry::OutputValues].propWriteStrings(columns[1], 0);
        } else {
            const CCompAccess direct = first[LUTEntry::DirectValues];
            saved.emplace_back(direct, AllValues(direct));
            direct.propWriteStrings(columns[0], 0);
        }
        return Result::Ok;
    } catch (const Eox& e) {
        error("%s: ERROR while importing LUT file(exception: %s(%d))\n", e.getErrorString().c_str(), e.getErrorCode());
        // The count first, so that the arrays get back their old length before their old values.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            try {
                it->first.setValCount(it->second.size());
                it->first.propWriteIVector(it->second, 0);
            } catch (const Eox&) {
            }
        }
        return e.getErrorCode();
    }
}

}  // namespace ox
