#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The system's path separator: '/' or, on Windows, '\'.
char pathSeparator();

// Joins the non-empty parts with the platform's separator and cleans the
// result: no doubled separators, no "." parts, ".." resolved lexically, no
// trailing separator. All parts empty gives "".
std::string joinPath(std::initializer_list<std::string_view> parts);

// A relative name from an untrusted source (an archive entry) as a path below
// some folder: "." and ".." resolved, parts joined with the platform's
// separator; "" for the folder itself. Nothing when the name is absolute or
// climbs above the folder. Where '\' separates paths (Windows) it counts as a
// separator too, and drive letters ("C:x"), UNC names and any other part with
// a ':' are refused.
std::optional<std::string> relativePathInside(std::string_view name);

// Paths are UTF-8 text inside the program; these convert to and from the
// library's path type (wide on Windows). Every conversion goes through them:
// the library's own conversions of narrow text read it in the system's code
// page on Windows, so a name with letters beyond ASCII would name another
// file.
std::filesystem::path toPath(std::string_view utf8);
std::string fromPath(const std::filesystem::path& path);

// The path without its last part ("/a/b/c" gives "/a/b"); "" for a bare name.
std::string parentPath(std::string_view path);

}  // namespace platform
