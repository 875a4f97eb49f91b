#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace configuration {

// The keys a save writes from this process's copy of a settings file; every
// other key keeps what the file holds when the save happens, since other
// processes (the host tool above all) write the same files.
using ChangedKeys = std::set<std::string, std::less<>>;

struct MergeRules {
    // Record keys match the file's keys also without regard to case, as
    // loading matches them.
    bool foldCase = false;
    // The file keeps its keys sorted in byte order (a map, not a record), so
    // a new key goes before the first greater one.
    bool sortedKeys = false;
    // Whether the file's value of a key can be read into this process's
    // record; one that cannot is replaced by the record's value, so that the
    // next load reads a sound file. Nothing means every value fits.
    std::function<bool(std::string_view key, std::string_view value)> fits;
};

// Whether text is one JSON object (white space around it allowed).
bool HoldsObject(std::string_view text);

// Applies this process's changes to the file's current content. current and
// ours are JSON objects: the file's and the record's encoding. The result
// keeps current's members in their order, gives each changed key (and each
// known key whose value does not fit) ours's value in the place it had,
// removes changed keys that ours lacks, and inserts changed keys that
// current lacks next to their neighbours in ours's order (or in byte order,
// for sorted keys). It is written
// with two-space indentation and no final newline.
std::string MergeSettings(std::string_view current, std::string_view ours, const ChangedKeys& changed,
                          const MergeRules& rules);

}  // namespace configuration
