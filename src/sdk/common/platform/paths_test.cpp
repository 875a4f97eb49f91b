#include "sdk/common/platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// A path written with "/" as this system spells it.
std::string native(std::string path) {
    std::replace(path.begin(), path.end(), '/', platform::pathSeparator());
    return path;
}

const bool windowsNames = platform::pathSeparator() == '\\';

TEST(JoinPath, JoinsAndCleans) {
    struct Case {
        std::initializer_list<std::string_view> parts;
        const char* want;
    };
    const Case cases[] = {
        {{"/home/u", ".nubira"}, "/home/u/.nubira"},
        {{"/home/u/", ".nubira"}, "/home/u/.nubira"},
        {{"/home//u/./x/..", ".nubira", "config.json"}, "/home/u/.nubira/config.json"},
        {{"", ".nubira"}, ".nubira"},
        {{"a", "/b/"}, "a/b"},
        {{"", ""}, ""},
        {{"/"}, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(platform::joinPath(c.parts), native(c.want));
    }
}

TEST(JoinPath, KeepsWindowsDrivesAndProfileNames) {
    if (!windowsNames) GTEST_SKIP() << "drive letters are Windows paths";
    EXPECT_EQ(platform::joinPath({"C:\\Users\\J\xc3\xbcrgen", ".nubira"}), "C:\\Users\\J\xc3\xbcrgen\\.nubira");
    EXPECT_EQ(platform::joinPath({"C:/Users/u/", "x"}), "C:\\Users\\u\\x");
    EXPECT_EQ(platform::joinPath({"C:\\"}), "C:\\");
}

TEST(RelativePathInside, ResolvesOrRefusesArchiveNames) {
    struct Case {
        const char* name;
        std::optional<std::string> want;  // written with "/"
        std::optional<std::string> wantOnWindows;
    };
    const std::optional<std::string> refused;
    const Case cases[] = {
        {"kubeConfig/config.yml", "kubeConfig/config.yml", "kubeConfig/config.yml"},
        {"a/../b.txt", "b.txt", "b.txt"},
        {"./a//b/", "a/b", "a/b"},
        {"dir/", "dir", "dir"},
        {".", "", ""},
        {"../outside.txt", refused, refused},
        {"sub/../../outside.txt", refused, refused},
        {"/etc/passwd", refused, refused},
        // Only Windows reads these as paths; elsewhere they are plain names.
        {"..\\outside.txt", "..\\outside.txt", refused},
        {"sub\\..\\..\\outside.txt", "sub\\..\\..\\outside.txt", refused},
        {"sub\\file.txt", "sub\\file.txt", "sub/file.txt"},
        {"\\Windows\\win.ini", "\\Windows\\win.ini", refused},
        {"\\\\server\\share\\x", "\\\\server\\share\\x", refused},
        {"C:x", "C:x", refused},
        {"C:\\x", "C:\\x", refused},
        {"a/file.txt:stream", "a/file.txt:stream", refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string>& want = windowsNames ? c.wantOnWindows : c.want;
        const std::optional<std::string> got = platform::relativePathInside(c.name);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (got) {
            EXPECT_EQ(*got, windowsNames ? native(*want) : *want);
        }
    }
}

}  // namespace
