// A stored setting: loading a file that is not well formed is refused and leaves every value as it was; any
// other load changes values only. The hierarchy table of the same file is read alike.
#include "driverbase/settings/SettingHierarchy.h"
#include "foundation/PropertyErrors.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/PropertyText.h"

using namespace ox;

namespace {

// A small setting with the kinds of entries that settings hold.
struct Setting {
    Setting() {
        camera.addInt(kAnyIndex, "Gain").min(0).max(100).value(12);
        camera.addInt(kAnyIndex, "Mode").dict({{"Off", 0}, {"On", 1}}).value(1);
        camera.addDouble(kAnyIndex, "Exposure_us").min(10.0).max(1.0e6).value(2000.0);
        camera.addString(kAnyIndex, "Name").value("kestrel");
        ListBuilder lut = root.addList(kAnyIndex, "LUT");
        lut.addInt(kAnyIndex, "Values").count(4).fill(7);
        lut.addInt64(kAnyIndex, "Stamp").value(std::int64_t{-5});
    }
    fuzz::ScratchList root;
    ListBuilder camera = root.addList(kAnyIndex, "Camera");
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratchFile("setting.xml", data, size);
    {
        Setting setting;
        const std::string before = fuzz::describe(setting.root);
        const int result = phLoadList(setting.root.compGetListID(), path.c_str(), StorageFlag::XmlFile, 0);
        if (result == PropError::InvalidFileContent) {
            fuzz::require(fuzz::describe(setting.root) == before, "a refused load changed values");
        }
        std::vector<std::string> names;
        for (const CCompAccess entry : setting.root.children()) {
            names.push_back(entry.name());
        }
        fuzz::require(names == std::vector<std::string>{"Camera", "LUT"}, "a load changed the list's entries");
    }
    SettingHierarchy hierarchy;
    try {
        SettingHierarchyProcessor(nullptr).query(path, hierarchy, StorageFlag::XmlFile, 0);
    } catch (const Eox&) {
    }
    return 0;
}
