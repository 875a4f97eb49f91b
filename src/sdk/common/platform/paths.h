#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The system's path separator: '/' or, on Windows, '\'.
char PathSeparator();

// Joins the non-empty parts with the platform's separator and cleans the
// result: no doubled separators, no "." parts, ".." resolved lexically, no
// trailing separator. All parts empty gives "".
std::string JoinPath(std::initializer_list<std::string_view> parts);

// How a system reads a file's name: POSIX systems split paths at '/' only;
// Windows at '/' and '\', reads "C:" as a drive, a ':' inside a name as
// the start of a stream, and some names as devices (isWindowsDeviceName).
enum class PathRules { Posix, Windows };

// The rules of the system this program runs on.
PathRules NativePathRules();

// True when Windows opens a device, not a file, for this part of a path:
// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with 1, 2 or 3
// written as a superscript digit), CONIN$ and CONOUT$, in any case, and each
// of them followed by an extension ("nul.yml"), dots or spaces ("NUL .yml",
// "NUL...").
bool IsWindowsDeviceName(std::string_view part);

// A relative name from an untrusted source (an archive entry) as a path below
// some folder: "." and ".." resolved, parts joined with the platform's
// separator; "" for the folder itself. Nothing when the name is absolute or
// climbs above the folder. Where '\' separates paths (Windows) it counts as a
// separator too, and drive letters ("C:x"), UNC names, any other part with a
// ':' and device names are refused.
std::optional<std::string> RelativePathInside(std::string_view name);
// The same by the given system's rules, joined with that system's separator.
std::optional<std::string> RelativePathInside(std::string_view name, PathRules rules);

// Paths are UTF-8 text inside the program; these convert to and from the
// library's path type (wide on Windows). Every conversion goes through them:
// the library's own conversions of narrow text read it in the system's code
// page on Windows, so a name with letters beyond ASCII would name another
// file.
std::filesystem::path ToPath(std::string_view utf8);
std::string FromPath(const std::filesystem::path& path);

// The path without its last part ("/a/b/c" gives "/a/b"); "" for a bare name.
std::string ParentPath(std::string_view path);

}  // namespace platform
