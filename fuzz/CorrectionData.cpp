// The correction data that the camera stores for the dark-current, flat-field and defective-pixel stages. The
// first byte picks the stage; the rest is the stored value, header included, that the stage reloads.
#include "fuzz/FuzzSupport.h"
#include "imageproc/stages/DefectivePixelsFunc.h"
#include "imageproc/stages/PixelCorrectionFunc.h"
#include "tests/driverbase/DriverTesting.h"

using namespace ox;

namespace {

struct Rig : test::DriverFixture {
    CDarkCurrentFunc darkCurrent{&driver, "DarkCurrentFilter", DeviceSpecificDataEntry::DarkCurrentFilterParameter,
                                 ImageProcessingEntry::DarkCurrentFilter, true};
    CFlatFieldFunc flatField{&driver, "FlatFieldFilter", DeviceSpecificDataEntry::FlatFieldFilterParameter,
                             ImageProcessingEntry::FlatFieldFilter, true};
    CDefectivePixelsFunc defectivePixels{&driver};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    if (size == 0) {
        return 0;
    }
    const struct {
        DeviceSpecificDataEntry entry;
        CImageProcFunc* stage;
    } stages[] = {
        {DeviceSpecificDataEntry::DarkCurrentFilterParameter, &rig.darkCurrent},
        {DeviceSpecificDataEntry::FlatFieldFilterParameter, &rig.flatField},
        {DeviceSpecificDataEntry::DefectiveFilterParameter, &rig.defectivePixels},
    };
    const auto& chosen = stages[data[0] % std::size(stages)];
    rig.driver.WriteDeviceSpecificData(chosen.entry, data + 1, size - 1);
    chosen.stage->ReloadData();
    rig.log.take();
    return 0;
}
