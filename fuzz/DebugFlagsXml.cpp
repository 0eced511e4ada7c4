// The debug-flags file, read as each log writer reads it, and the list of log files.
#include <cstdio>

#include "foundation/DebugFileParser.h"
#include "foundation/LogFileListParser.h"
#include "fuzz/FuzzSupport.h"

using namespace ox;

namespace {

template <class Parser>
void parse(Parser& parser, const std::uint8_t* data, std::size_t size) {
    if (size == 0 || !parser.create()) {
        return;
    }
    std::FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (file != nullptr) {
        parser.parseFile(file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CDebugFileParser writer("oxKestrel");
    parse(writer, data, size);
    CLogFileListParser list;
    parse(list, data, size);
    return 0;
}
