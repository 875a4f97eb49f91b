/*
 * Checks that LoadOnce calls the loader once per name, for successes and errors alike, and also
 * when threads race for the same name. Both tests count calls inside the loader. Their lambdas
 * have distinct types, so each test works on a store of its own.
 */
#include "sdk/common/platform/load_once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Table {
    std::string name;
};
using Loaded = std::expected<Table, std::string>;

TEST(LoadOnce, EachNameLoadsOnceAndKeepsItsTableOrError) {
    int loads = 0;
    const auto load = [&loads](const std::string& name) -> Loaded {
        ++loads;
        if (name == "missing") return std::unexpected("cannot load " + name);
        return Table{name};
    };
    struct Case {
        const char* name;
        bool loads;
        int loadsAfter;
    };
    // The steps share one store and run in order, with loadsAfter as the running total: the second
    // "missing" leaves it at 3, which shows that the error was kept.
    const Case cases[] = {
        {"first", true, 1},   {"first", true, 1},   {"second", true, 2},
        {"missing", false, 3}, {"missing", false, 3}, {"first", true, 3},
    };
    const Table* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = platform::LoadOnce(c.name, load);
        EXPECT_EQ(loads, c.loadsAfter);
        ASSERT_EQ(table.has_value(), c.loads);
        if (!table) {
            EXPECT_EQ(table.error(), "cannot load missing");
            continue;
        }
        EXPECT_EQ((*table)->name, c.name);
        if (std::string(c.name) != "first") continue;
        // The last step asks for "first" again after other names were added, so this also checks
        // that growing the store leaves a table's address unchanged.
        if (first) {
            EXPECT_EQ(*table, first);
        }
        first = *table;
    }
}

TEST(LoadOnce, ThreadsStartingTogetherShareOneLoad) {
    std::atomic<int> loads = 0;
    // Atomic, because the loader may run on any of the threads and a broken LoadOnce could run it
    // on several at once.
    const auto load = [&loads](const std::string& name) -> Loaded {
        ++loads;
        std::this_thread::yield();
        return Table{name};
    };
    // Sized before the threads start: each thread writes through a reference to its own element,
    // which a reallocation would invalidate.
    std::vector<const Table*> tables(8);
    std::vector<std::thread> threads;
    for (auto& table : tables) {
        threads.emplace_back([&table, &load] { table = *platform::LoadOnce("shared", load); });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(loads, 1);
    for (const Table* table : tables) EXPECT_EQ(table, tables.front());
}

}  // namespace
