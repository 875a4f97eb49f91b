/*
 * Pins down path joining, the vetting of relative names and the device name check with tables of
 * cases. JoinPath follows the running system, so its expectations are written with "/" and
 * respelled before they are compared. RelativePathInside can be given its rules, so both systems'
 * answers are checked wherever the tests run, and the form without rules is then compared with
 * whichever answer fits this system.
 */
#include "sdk/common/platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// A path written with "/" as this system spells it.
std::string native(std::string path) {
    // Replaces every "/", so it suits only expectations in which "/" is a separator.
    std::replace(path.begin(), path.end(), '/', platform::PathSeparator());
    return path;
}

// Makes the same test as NativePathRules, so the two agree on which rules apply here.
const bool WindowsNames = platform::PathSeparator() == '\\';

TEST(JoinPath, JoinsAndCleans) {
    struct Case {
        // The arrays behind these lists live as long as the cases do, because initialising the
        // aggregate with braces extends them as it would a bound reference.
        std::initializer_list<std::string_view> parts;
        const char* want;
    };
    // Joining "a" and "/b/" first gives "a//b/", which is cleaned to "a/b"; had the second part
    // replaced the first, the result would be "/b".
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
        EXPECT_EQ(platform::JoinPath(c.parts), native(c.want));
    }
}

TEST(JoinPath, KeepsWindowsDrivesAndProfileNames) {
    if (!WindowsNames) GTEST_SKIP() << "drive letters are Windows paths";
    // The umlaut is spelled as its two UTF-8 bytes, so this also shows that letters beyond ASCII
    // survive the trip through the wide path type.
    EXPECT_EQ(platform::JoinPath({"C:\\Users\\J\xc3\xbcrgen", ".nubira"}), "C:\\Users\\J\xc3\xbcrgen\\.nubira");
    EXPECT_EQ(platform::JoinPath({"C:/Users/u/", "x"}), "C:\\Users\\u\\x");
    // The last separator has to stay: "C:" alone means the current folder on that drive, not its
    // root.
    EXPECT_EQ(platform::JoinPath({"C:\\"}), "C:\\");
}

TEST(RelativePathInside, ResolvesOrRefusesArchiveNamesByEachSystemsRules) {
    struct Case {
        const char* name;
        std::optional<std::string> posix;  // joined with "/"
        std::optional<std::string> windows;  // written with "/", joined with "\\"
    };
    // An empty optional, which differs from the "" that "." gives for the folder itself.
    const std::optional<std::string> refused;
    // A ".." that stays inside is resolved, while "sub/../../outside.txt" has no part left to
    // remove at its second ".." and is refused.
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
        // Devices, wherever they stand in the name; a name that only starts
        // like one is a file.
        {"NUL", "NUL", refused},
        {"kubeConfig/nul.yml", "kubeConfig/nul.yml", refused},
        {"kubeConfig/COM1/config.yml", "kubeConfig/COM1/config.yml", refused},
        {"kubeConfig/NULL.yml", "kubeConfig/NULL.yml", "kubeConfig/NULL.yml"},
        {"kubeConfig/COM10.yml", "kubeConfig/COM10.yml", "kubeConfig/COM10.yml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> posix = platform::RelativePathInside(c.name, platform::PathRules::Posix);
        EXPECT_EQ(posix, c.posix);
        std::optional<std::string> windows = c.windows;
        // A refusal holds no text to respell, so it is compared as it is.
        if (windows) std::replace(windows->begin(), windows->end(), '/', '\\');
        EXPECT_EQ(platform::RelativePathInside(c.name, platform::PathRules::Windows), windows);
        // This system's own rules.
        EXPECT_EQ(platform::RelativePathInside(c.name), WindowsNames ? windows : posix);
    }
}

TEST(IsWindowsDeviceName, AnyCaseWithOrWithoutExtensionTrailingDotsOrSpaces) {
    struct Case {
        const char* part;
        bool device;
    };
    // The names marked false are near misses. "COM10" has two characters after the prefix, '_'
    // does not end the base name as a dot does, and only trailing spaces are dropped, so " NUL"
    // stays a file. "NUL. ." is cut at its first dot and is a device.
    const Case cases[] = {
        {"CON", true},
        {"prn", true},
        {"Aux", true},
        {"NUL", true},
        {"nul.yml", true},
        {"NUL.tar.gz", true},
        {"NUL .yml", true},
        {"NUL...", true},
        {"NUL. .", true},
        {"NUL  ", true},
        {"COM1", true},
        {"com9.pem", true},
        {"LPT1", true},
        {"lpt5.txt", true},
        {"COM\xC2\xB9", true},   // COM and a superscript one
        {"LPT\xC2\xB3.yml", true},
        {"CONIN$", true},
        {"conout$", true},
        {"CONOUT$.txt", true},
        {"COM0", false},
        {"COM10", false},
        {"LPT", false},
        {"COM\xC2\xB4", false},  // an acute accent, no digit
        {"COM\xC2\xB9x", false},
        {"NULL", false},
        {"NUL_", false},
        {" NUL", false},
        {"xNUL.yml", false},
        {"CONFIG.yml", false},
        {"kube-config.yml", false},
        {"", false},
        {".", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(platform::IsWindowsDeviceName(c.part), c.device);
    }
}

}  // namespace
