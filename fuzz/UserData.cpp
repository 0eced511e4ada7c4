// The user-data image of the EEPROM. Whatever it holds, the parser stays inside it, and the records of a
// format-2 image come back unchanged when they are written again.
#include "device/UserDataImage.h"
#include "fuzz/FuzzSupport.h"

using namespace ox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const UserDataParse parsed = parseUserDataImage({data, size});
    if (parsed.outcome != UserDataParse::Outcome::Records || parsed.version != 2) {
        return 0;
    }
    UserDataImageWriter writer(size);
    for (const UserDataEntry& entry : parsed.records) {
        if (entry.name.size() > UserDataFormat::kMaxNameLength || entry.data.size() > UserDataFormat::kMaxDataLength ||
            entry.password.size() > UserDataFormat::kMaxPasswordLength) {
            fuzz::fail("a record beyond the format's limits");
        }
        if (!writer.add(entry.name, entry.data, entry.password, entry.access)) {
            return 0;  // the stored names may have been longer than what they hold before their zero byte
        }
    }
    if (!writer.finish()) {
        return 0;
    }
    const UserDataParse again = parseUserDataImage(writer.image());
    fuzz::require(again.outcome == UserDataParse::Outcome::Records, "a written image does not parse");
    fuzz::require(again.records.size() == parsed.records.size(), "a written image lost records");
    for (std::size_t i = 0; i < again.records.size(); ++i) {
        const UserDataEntry& before = parsed.records[i];
        const UserDataEntry& after = again.records[i];
        fuzz::require(before.name == after.name && before.data == after.data && before.password == after.password &&
                          before.access == after.access,
                      "a record changed on its way through the writer");
    }
    return 0;
}
