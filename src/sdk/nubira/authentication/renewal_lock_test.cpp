#include "sdk/nubira/authentication/renewal_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

// A held lock keeps a second renewal out for as long as it waits, with a
// message that names the file; once let go, the next one gets it. Without a
// folder to put the lock file in, renewals are not held up.
TEST(RenewalLock, OneRenewalAtATime) {
    const fs::path dir = fs::temp_directory_path() / ("renewal-lock-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::string path = (dir / "token-renewal.lock").string();
    {
        auto first = authentication::RenewalLock::Acquire(path, std::chrono::milliseconds(50));
        ASSERT_TRUE(first) << first.error().message;
        EXPECT_TRUE(first->Held());
        auto second = authentication::RenewalLock::Acquire(path, std::chrono::milliseconds(50));
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().message, "The login was not renewed: another program holds the lock file " + path +
                                              ". Try again when it has finished.");
    }
    {
        auto after = authentication::RenewalLock::Acquire(path, std::chrono::milliseconds(50));
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->Held());
    }

    auto nowhere = authentication::RenewalLock::Acquire((dir / "missing" / "token-renewal.lock").string());
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(nowhere->Held());
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
