// The data entry of the EEPROM: a text that decodes builds into the same entry again.
#include "device/EepromDataEntry.h"
#include "fuzz/FuzzSupport.h"

using namespace ox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const EepromDataEntry::Decoded decoded = EepromDataEntry::decode(data, size);
    if (decoded.outcome != EepromDataEntry::Decoded::Outcome::Text) {
        fuzz::require(decoded.text.empty(), "a text beside an error");
        return 0;
    }
    fuzz::require(decoded.text.size() + EepromDataEntry::kOverhead <= EepromDataEntry::kSize, "a text too long");
    const EepromDataEntry::Built built = EepromDataEntry::build(EepromDataEntry::kSize, decoded.text);
    if (built.outcome != EepromDataEntry::Built::Outcome::Image) {
        return 0;  // "clear" stands for the erased entry
    }
    const EepromDataEntry::Decoded again = EepromDataEntry::decode(built.image.data(), built.image.size());
    fuzz::require(again.outcome == EepromDataEntry::Decoded::Outcome::Text && again.text == decoded.text,
                  "a built entry decodes to another text");
    return 0;
}
