// The main of every benchmark program: a temporary OX_HOME for its whole run, which holds the current folder and is
// removed at exit, as for the tests.
#include <benchmark/benchmark.h>

#include "tests/support/TemporaryHome.h"

namespace {

// The global log writer reads OX_HOME when it is made, so the folder comes before every other static object.
[[gnu::init_priority(101)]] const ox::test::TemporaryHome home("oxbench-");

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
