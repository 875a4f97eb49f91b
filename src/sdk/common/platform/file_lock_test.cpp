/*
 * Checks FileLock between real processes and within one. A forked child takes the lock and sends a
 * byte through a pipe, so the parent starts its own attempt only once the lock is held. Children
 * leave through _Exit, with a different code for each failed step, which the parent reads with
 * waitpid.
 */
#include "sdk/common/platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp_home.h"

namespace {

using testsupport::ModeOf;
using testsupport::TempHome;

// An upper limit for waits expected to succeed or to end early; no test sits through it.
constexpr std::chrono::seconds LongWait(30);

TEST(FileLock, AnotherProcessWaitsUntilTheLockIsReleased) {
    TempHome home;
    const std::string path = home.Path("settings.lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Taken before the fork, so the measured time includes the child's whole 400 ms hold; the 350
    // ms checked below leaves some margin.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = platform::FileLock::Acquire(path, LongWait);
        if (!lock) std::_Exit(2);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) std::_Exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        std::_Exit(0);  // ending the process lets go of the lock
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    auto lock = platform::FileLock::Acquire(path, LongWait);
    ASSERT_TRUE(lock) << lock.error().message;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child's Acquire created the file, as the temporary home had none.
    EXPECT_EQ(ModeOf(path), 0600);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(FileLock, ALockHeldLongerThanTheWaitIsAnErrorNamingTheFile) {
    TempHome home;
    const std::string path = home.Path("settings.lock");
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = platform::FileLock::Acquire(path, LongWait);
        if (!lock) std::_Exit(2);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) std::_Exit(3);
        // Held until the test has seen the wait end.
        if (::read(done[0], &byte, 1) != 1) std::_Exit(4);
        std::_Exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // A wait of 0 still makes one attempt. With 300 ms the pauses are 5, 10, 20, 40, 80 and 100
    // ms, then the 45 ms left before the deadline.
    for (const std::chrono::milliseconds wait : {std::chrono::milliseconds(0), std::chrono::milliseconds(300)}) {
        SCOPED_TRACE(wait.count());
        const auto start = std::chrono::steady_clock::now();
        auto lock = platform::FileLock::Acquire(path, wait);
        ASSERT_FALSE(lock);
        EXPECT_GE(std::chrono::steady_clock::now() - start, wait);
        EXPECT_TRUE(lock.error().HeldElsewhere());
        EXPECT_EQ(lock.error().message, "lock " + path + ": held by another program");
    }
    // Lets the child return from its read and exit, which drops the lock; waitpid then makes sure
    // it has ended before the next attempt.
    ASSERT_EQ(::write(done[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Once the holder has let go, the lock can be taken at once.
    EXPECT_TRUE(platform::FileLock::Acquire(path, std::chrono::milliseconds(0)));
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(FileLock, ReleasedAtDestructionAndMovable) {
    TempHome home;
    const std::string path = home.Path("settings.lock");
    {
        auto first = platform::FileLock::Acquire(path, LongWait);
        ASSERT_TRUE(first);
        // The move leaves -1 in first, so of the two destructors only that of moved closes the
        // descriptor.
        platform::FileLock moved = std::move(*first);
    }
    // A second descriptor of this same process would wait in vain on a lock
    // still held.
    EXPECT_TRUE(platform::FileLock::Acquire(path, std::chrono::milliseconds(0)));
    // ExistingOnly opens without creating, so the error comes from the open itself and the long
    // wait never begins.
    auto missing =
        platform::FileLock::Acquire(home.Path("absent"), LongWait, platform::FileLock::Open::ExistingOnly);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().NotFound());
}

}  // namespace
