// The sensor calibration block of the EEPROM and the text in which a sensor describes its parameters.
#include "device/CalibrationBlock.h"
#include "fuzz/FuzzSupport.h"

using namespace ox;

// Feeds the same bytes to two decoders. The block decoder must give either records within
// kMaxRecords and kMaxEntries or, with any other outcome, no records at all. The bytes are then
// parsed as text, and each list name found goes through FrequencyFromListName, whose result is not
// checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CalibrationDecode decoded = decodeCalibrationBlock({data, size});
    if (decoded.outcome == CalibrationDecode::Outcome::Records) {
        fuzz::require(decoded.records.size() <= CalibrationBlock::kMaxRecords, "more records than the count holds");
        for (const auto& record : decoded.records) {
            fuzz::require(record.second.size() <= CalibrationBlock::kMaxEntries, "more values than the count holds");
        }
    } else {
        fuzz::require(decoded.records.empty(), "records beside an error");
    }
    const CalibrationDescription description = parseCalibrationDescription(std::string(fuzz::textOf(data, size)));
    for (const std::string& list : description.lists) {
        FrequencyFromListName(list);
    }
    return 0;
}
