// A look-up-table file imported into a LUT of the stage, in each of the two modes that import: the result is
// Ok, or the table is as it was before.
#include "fuzz/FuzzSupport.h"
#include "fuzz/PropertyText.h"
#include "imageproc/stages/ImageProcFuncLUT.h"
#include "tests/driverbase/DriverTesting.h"

using namespace ox;

namespace {

struct Rig : test::DriverFixture {
    CCompAccess operations() const {
        return driver.GetLists().baseSetting.compFindByName("LUTOperations").compFirstChild();
    }
    CCompAccess lutList() const { return operations()[LUTOperationsEntry::LUTs].child(1); }
    CCompAccess lut() const { return lutList().compFirstChild(); }

    CImageProcFuncLUT stage{&driver};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig rig;
    const std::string path = fuzz::scratchFile("table.csv", data, size);
    const CCompAccess lut = rig.lut();
    lut[LUTEntry::FileName].propWriteS(path);
    for (const LUTMode mode : {LUTMode::Interpolated, LUTMode::Direct}) {
        rig.operations()[LUTOperationsEntry::LUTMode].propWriteI(mode);
        const std::string before = fuzz::describe(rig.lutList());
        if (rig.stage.FileImport({lut[LUTEntry::Import], {}}) != 0) {
            fuzz::require(fuzz::describe(rig.lutList()) == before, "a refused import changed the table");
        }
    }
    rig.log.take();
    return 0;
}
