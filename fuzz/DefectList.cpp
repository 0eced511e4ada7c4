// The stored defect list of the defective-pixel correction: what a record gives builds into a record that gives
// the same list again, and the filter takes it only when it is whole.
#include "imageproc/filters/DefectList.h"
#include "fuzz/FuzzSupport.h"
#include "imageproc/filters/FltDefectivePixel.h"

using namespace ox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<ParsedDefectList> parsed = parseDefectListRecord({data, size});
    if (parsed) {
        fuzz::require(parsed->positions.size() * 2 * kDefectValueWidth <= size * 8, "more positions than bits");
        const std::optional<ParsedDefectList> again = parseDefectListRecord(buildDefectListRecord(parsed->positions));
        fuzz::require(again && again->complete && again->positions == parsed->positions,
                      "a built record gives another list");
    }
    // A damaged record leaves the list that the filter holds.
    SharedDefectList shared;
    shared.positions = {{1, 2}, {3, 4}};
    CFltDefectivePixel(&shared).LoadDefectList(data, size, nullptr);
    if (!parsed || !parsed->complete) {
        fuzz::require(shared.positions == DefectList{{1, 2}, {3, 4}}, "a damaged record replaced the list");
    } else {
        fuzz::require(shared.positions == parsed->positions, "the filter holds another list than the record");
    }
    return 0;
}
