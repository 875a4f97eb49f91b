/*
 * Gives fuzz targets one way to state a property and one way to read their raw input as text.
 */
#pragma once

// A failed property ends the run with the input saved by libFuzzer, like a crash.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// The do/while makes the macro a single statement, so it also works unbraced before an else.
#define FUZZ_CHECK(condition, what)                                                        \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)

// Borrows the fuzzer's buffer without copying; NUL bytes stay in the text.
inline std::string_view fuzzText(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
