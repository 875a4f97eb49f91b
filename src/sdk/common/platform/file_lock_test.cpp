#include "sdk/common/platform/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sdk/nubira/configuration/testing/temp_home.h"

namespace {

using configuration::testing::modeOf;
using configuration::testing::TempHome;

TEST(FileLock, AnotherProcessWaitsUntilTheLockIsReleased) {
    TempHome home;
    const std::string path = home.path("settings.lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto lock = platform::FileLock::acquire(path);
        if (!lock) std::_Exit(2);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) std::_Exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        std::_Exit(0);  // ending the process lets go of the lock
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    auto lock = platform::FileLock::acquire(path);
    ASSERT_TRUE(lock) << lock.error().message;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(modeOf(path), 0600);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(FileLock, ReleasedAtDestructionAndMovable) {
    TempHome home;
    const std::string path = home.path("settings.lock");
    {
        auto first = platform::FileLock::acquire(path);
        ASSERT_TRUE(first);
        platform::FileLock moved = std::move(*first);
    }
    // A second descriptor of this same process would wait forever on a lock
    // still held.
    EXPECT_TRUE(platform::FileLock::acquire(path));
    auto missing = platform::FileLock::acquire(home.path("absent"), platform::FileLock::Open::ExistingOnly);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().notFound());
}

}  // namespace
