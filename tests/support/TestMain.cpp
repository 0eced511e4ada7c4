#include <gmock/gmock.h>

#include "tests/support/TemporaryHome.h"
#include "tests/support/TestHome.h"

namespace ox::test {
namespace {

// The global log writer reads OX_HOME in its constructor and writes there in its destructor, so
// the folder comes before, and goes after, every other static object.
[[gnu::init_priority(101)]] const TemporaryHome home("oxtest-");

}  // namespace

const std::filesystem::path& testHome() {
    return home.path();
}

}  // namespace ox::test

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
