// A program of its own, because it replaces the global allocator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/foundation/log/LogFixture.h"

namespace {
// Counted per thread, so allocations made by other threads don't disturb the result and no lock is
// needed.
thread_local int t_allocations = 0;
}

// The standard array forms of new call these single-object forms, so arrays are counted too.
// Direct calls of malloc are not.
void* operator new(std::size_t size) {
    ++t_allocations;
    if (void* memory = std::malloc(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++t_allocations;
    return std::malloc(size);
}
// Memory from the operators above comes from malloc, so it has to go back through free.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace ox::test {
namespace {

using LogCost = LogTest;

TEST_F(LogCost, SteadyLoggingAllocatesNothing) {
    // Levels 0 and 1 are both on, so all three calls of a frame are written, to debug output and
    // file.
    const std::string flags =
        writeFlags(writerElement("steady", R"(flags="11" outputmask="110" outputfile="STDLOGDIR/steady")"));
    LogMsgWriter writer("steady", flags.c_str());
    const auto frame = [&](int number) {
        writer.writeInformation("%s: Image %d done\n", "test", number);
        writer.writeInformation("%s: %Iu bytes in %Id lines\n", "test", std::size_t{4096}, std::ptrdiff_t{8});
        writer.writeDebug("%s: Invisible %d\n", "test", number);
    };
    // One uncounted frame lets anything set up on first use allocate before the counter is reset.
    frame(0);
    t_allocations = 0;
    for (int number = 1; number <= 3; ++number) {
        frame(number);
    }
    EXPECT_EQ(t_allocations, 0);
}

}  // namespace
}  // namespace ox::test
