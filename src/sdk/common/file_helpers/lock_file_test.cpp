#include "sdk/common/file_helpers/lock_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sdk/common/platform/files.h"
#include "support/temp_home.h"

namespace {

using testsupport::TempHome;

// Another program takes and releases the lock over and over; every wait for
// it must end with the lock, never with "unable to create" because the lock
// went away between a failed create and the look at the path.
TEST(LockFile, WaitingAlongsideAHolderThatKeepsReleasingAlwaysGetsTheLock) {
    TempHome home;
    const std::string path = home.Path("config.lock");
    std::atomic<bool> done = false;
    std::thread holder([&] {
        while (!done) {
            if (platform::CreateNewFile(path, platform::OwnerOnlyFileMode)) platform::RemoveFile(path);
        }
    });
    // Several waiters at once make the unlucky moment come sooner.
    std::vector<std::string> failures(4);
    std::vector<std::thread> waiters;
    for (std::string& failure : failures) {
        waiters.emplace_back([&path, &failure] {
            for (int round = 0; round < 30 && failure.empty(); ++round) {
                Result<file_helpers::LockFile> lock = file_helpers::LockFile::Acquire(path, std::chrono::seconds(10));
                if (!lock) failure = "round " + std::to_string(round) + ": " + lock.error().message;
            }
        });
    }
    for (std::thread& waiter : waiters) waiter.join();
    done = true;
    holder.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

TEST(LockFile, ReleasingRemovesItAndAStaleLockEndsTheWaitWithAHint) {
    TempHome home;
    const std::string path = home.Path("config.lock");
    {
        Result<file_helpers::LockFile> lock = file_helpers::LockFile::Acquire(path, std::chrono::milliseconds(0));
        ASSERT_TRUE(lock) << lock.error().message;
        EXPECT_TRUE(platform::FileExists(path));
        Result<file_helpers::LockFile> second = file_helpers::LockFile::Acquire(path, std::chrono::milliseconds(100));
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().message,
                  "The lock file " + path +
                      " exists: another program is changing the file. Try again when it has finished, or delete the "
                      "lock file if no program is running.");
    }
    EXPECT_FALSE(platform::FileExists(path));
}

}  // namespace
