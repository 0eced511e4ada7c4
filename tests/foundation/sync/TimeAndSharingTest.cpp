/*
 * Tests the lock that admits many readers or one writer, the stopwatch and sleep functions, and
 * memory sections shared by name. The lock has a single done for both kinds of holder, and its
 * return value says which kind was released. The lock tests read that value to follow the state,
 * and use threads to show that readers and the writer exclude each other. The section tests map
 * one section twice, or let its object go, and then look at the memory through a remaining view.
 */
#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/MemoryMappedFile.h"
#include "foundation/SingleWriteMultipleReadAccess.h"
#include "foundation/Time.h"
#include "platform/os/Clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/UniqueName.h"

namespace ox {
namespace {

using test::uniqueName;
// An extra done must not push the count below free, or the waitToWrite that follows would block
// for good. Two readers then take two calls to done, and a third finds nothing to release.
TEST(SingleWriteMultipleReadAccess, DoneWithoutHolderChangesNothing) {
    CSingleWriteMultipleReadAccess access;
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relNothing);
    access.waitToWrite();  // still free
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relWriter);
    access.waitToRead();
    access.waitToRead();
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relReader);
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relReader);
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relNothing);
}

TEST(SingleWriteMultipleReadAccess, TheLastReaderHandsTheLockToAWaitingWriter) {
    CSingleWriteMultipleReadAccess access;
    access.waitToRead();
    access.waitToRead();
    std::atomic<bool> writing = false;
    // The writer may arrive while readers hold the lock or after they have left. Both orders must
    // end the same way, so the test needs no timing.
    std::thread writer([&] {
        access.waitToWrite();
        writing = true;
        EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relWriter);
    });
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relReader);
    // Still a reader's release: the writer cannot get in before this call, so main never releases
    // the writer's hold by mistake.
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relReader);
    writer.join();
    EXPECT_TRUE(writing);
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relNothing);
}

TEST(SingleWriteMultipleReadAccess, NeverLetsAReaderInWithTheWriter) {
    CSingleWriteMultipleReadAccess access;
    std::atomic<int> readers = 0;
    std::atomic<int> writers = 0;
    std::atomic<bool> broken = false;
    std::array<std::thread, 6> threads;
    for (size_t t = 0; t < threads.size(); ++t) {
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // A third of each thread's rounds write. Adding t shifts the pattern between
                // threads, so that reads and writes meet.
                if ((i + t) % 3 == 0) {
                    access.waitToWrite();
                    // Inside the lock a writer must count itself as the only writer and see no
                    // reader. A reader checks only for writers, since other readers are allowed.
                    broken = broken || ++writers != 1 || readers != 0;
                    --writers;
                } else {
                    access.waitToRead();
                    ++readers;
                    broken = broken || writers != 0;
                    --readers;
                }
                // One call serves both branches, because the lock itself knows what kind of holder
                // it has.
                access.done();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(broken);
    EXPECT_EQ(access.done(), CSingleWriteMultipleReadAccess::relNothing);
}

// Comparisons allow equality, since two readings can fall within one tick of the clock.
TEST(Time, StopwatchMovesForwardAndRestarts) {
    CTime watch;
    const double first = watch.elapsed();
    const double second = watch.elapsed();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
    CTime copy(watch);
    EXPECT_GE(copy.elapsed(), second);  // the copy keeps the start
    // Returns the time elapsed up to the restart, so it cannot be less than the earlier reading.
    const double beforeRestart = watch.restart();
    EXPECT_GE(beforeRestart, second);
    const uint64_t stamp = getTimeStamp_us();
    EXPECT_GE(getTimeStamp_us(), stamp);
}

TEST(Time, SleepIsShortenedForTests) {
    const double scale = os::sleepScale();
    // The scale applies to the whole process, so the old value is saved and put back for other
    // tests. At 0 the longest possible sleep returns without the wait.
    os::setSleepScale(0.0);
    sleep_ms(0xFFFFFFFF);  // would take seven weeks
    os::setSleepScale(scale);
}

TEST(MemoryMappedFile, OfOneNameIsSharedWithAnotherProcess) {
    const std::string name = uniqueName("section");
    CMemoryMappedFile section(CMemoryMappedFile::maReadWrite, 0, 0, 4096, name.c_str());
    auto* shared = static_cast<char*>(section.mapView());
    ASSERT_NE(shared, nullptr);
    test::ChildProcess child([&](test::ChildProcess&) {
        // Opens the existing section with a smaller size. The text takes 14 characters and a
        // terminator, 15 of the 16 bytes asked for.
        CMemoryMappedFile same(CMemoryMappedFile::maReadWrite, 0, 0, 16, name.c_str());
        std::strcpy(static_cast<char*>(same.mapView()), "from the child");
        return 0;
    });
    EXPECT_EQ(child.wait(), 0);
    // The parent's view was mapped before the child wrote, and still shows the text after that
    // process has ended.
    EXPECT_STREQ(shared, "from the child");
}

TEST(MemoryMappedFile, CopyOnWriteKeepsChangesToItself) {
    const std::string name = uniqueName("section");
    CMemoryMappedFile section(CMemoryMappedFile::maReadWrite, 0, 0, 0, name.c_str());  // one byte
    auto* shared = static_cast<char*>(section.mapView());
    ASSERT_NE(shared, nullptr);
    *shared = 'a';
    {
        // Opens the same section by name, but a write through this view goes to a private copy of
        // the page. The shared view must therefore still read 'a' afterwards.
        CMemoryMappedFile copy(CMemoryMappedFile::maCopyOnWrite, 0, 0, 0, name.c_str());
        *static_cast<char*>(copy.mapView()) = 'b';
    }
    EXPECT_EQ(*shared, 'a');
}

TEST(MemoryMappedFile, ViewOutlivesTheSectionObject) {
    void* view = nullptr;
    {
        CMemoryMappedFile section(CMemoryMappedFile::maReadWrite, 0, 0, 64, nullptr);
        view = section.mapView();
        ASSERT_NE(view, nullptr);
    }
    // There is nothing to compare: had the destructor unmapped the view, this write would crash
    // the test.
    std::memset(view, 1, 64);  // still mapped
}

}  // namespace
}  // namespace ox
