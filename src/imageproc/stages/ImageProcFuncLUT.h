// The look-up-table stage: four tables, for grey and for red, green and blue (or Y, U and V), given by support
// points, by a gamma curve or value by value. With the software implementation its filter maps the request's image;
// with the hardware one the camera loads the tables that the stage puts into the request's prepare message.
//
// The tables the stage calculates belong to the setting they were calculated from, so that requests of different
// settings never see each other's. The change handlers run on whichever thread changes a property, Prepare on the
// application's thread: the tables are kept under a lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "driverbase/PrepareMsg.h"
#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltLUT.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

struct MethodCall;

// Inside "LUTOperations".
enum class LUTOperationsEntry : std::uint16_t {
    LUTEnable = 0,
    LUTMode = 1,
    LUTInterpolationMode = 2,
    LUTImplementation = 3,
    LUTMappingHardware = 4,
    LUTMappingSoftware = 5,
    LUTs = 6,
};

// Inside each of "LUT-0" to "LUT-3".
enum class LUTEntry : std::uint16_t {
    Gamma = 0,
    GammaAlpha = 1,
    GammaMode = 2,
    GammaStartThreshold = 3,
    ValueCount = 4,
    InputValues = 5,
    OutputValues = 6,
    DirectValues = 7,
    FileName = 8,
    Import = 9,
};

// Values of "LUTImplementation".
enum class LUTImplementation : int { Hardware = 0, Software = 1 };
// Values of "GammaMode".
enum class LUTGammaMode : int { Standard = 0, LinearStart = 1 };

// Input bits in the upper half, output bits in the lower: 0x80008 maps 8 bits to 8 bits.
struct LUTMapping {
    static constexpr int k8To8 = 0x80008;
    static constexpr int k10To8 = 0xA0008;

    explicit LUTMapping(int value) : inputBits(value >> 16 & 0xFFFF), outputBits(value & 0xFFFF) {}

    int size() const { return 1 << inputBits; }
    int maxIn() const { return size() - 1; }
    int maxOut() const { return (1 << outputBits) - 1; }

    int inputBits;
    int outputBits;
};

class CImageProcFuncLUT final : public CImageProcFunc {
public:
    explicit CImageProcFuncLUT(CDriver* driver);

    int Prepare(CProcHead* request) override;
    int Execute(CProcHead* request) override;

    // Table calculations from the features of one LUT list. `table` gets 2^(input bits) entries, each the output
    // for its index.
    static void CalculateGammaLUT(CCompAccess lut, int mapping, std::vector<int>& table);
    void CalculateInterpolatedLUT(CCompAccess lut, int interpolationMode, int mapping, std::vector<int>& table) const;

    // "Import@i" of a LUT list: its support points or direct values from a ".csv" file.
    int FileImport(const MethodCall& call);

private:
    struct CData : CFuncObjData {
        CFltLUT filter;
        USAGE_NAMED(CData, "CImageProcFuncLUT_CData")
    };

    // A calculated table and whether it is still current, by the handle of its LUT list in a setting.
    struct Table {
        std::vector<int> values;
        bool changed = true;
        int mapping = 0;
        int mode = -1;
    };

    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CData>(); }

    void createProperties();
    static std::vector<int> AllValues(CCompAccess property);
    // The tables of the LUT lists inside a "LUTs" list, or the one of a LUT list.
    void markAllChanged(CCompAccess luts);
    void markChanged(CCompAccess lut);
    std::vector<int> currentTable(CCompAccess lut, int mode, int interpolationMode, int mapping);

    int PropertyChanged(CCompAccess changed);
    int InterpolationModeChanged(CCompAccess changed);
    int InterpolationValueCountChanged(CCompAccess changed);
    int InterpolationValuesChanged(CCompAccess changed);
    int GammaValueChanged(CCompAccess changed);
    int GammaModeChanged(CCompAccess changed);

    std::mutex m_tablesLock;
    std::map<CompHandle, Table> m_tables;

    USAGE(CImageProcFuncLUT)
};

}  // namespace ox
