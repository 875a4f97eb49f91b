/*
 * Merges a process's changed keys into the JSON object a settings file holds now. Both objects are
 * split into lists of members whose values stay raw text, the file's list is edited in place, and
 * the result is written out with fresh indentation. Working on raw text lets values the program
 * does not know pass through without being decoded into a type. The caller must pass valid
 * objects, which HoldsObject can establish beforehand for the file's text.
 */
#include "sdk/nubira/configuration/settings_merge.h"

#include <algorithm>
#include <vector>

#include "sdk/common/json/reader.h"
#include "sdk/common/json/record.h"
#include "sdk/common/json/reindent.h"
#include "sdk/common/json/writer.h"

namespace configuration {

namespace {

// The value is a view into the text given to membersOf, so that text must outlive the member.
struct Member {
    std::string key;
    std::string_view value;  // the value's JSON text, as written
};

// Duplicate keys become separate members, which lets the merge remove the surplus ones itself.
std::vector<Member> membersOf(std::string_view object) {
    std::vector<Member> members;
    json::Cursor c(object);
    c.BeginObject();
    std::string key;
    while (c.NextKey(key)) {
        const std::size_t start = c.Position();
        c.SkipValue();
        members.push_back({key, object.substr(start, c.Position() - start)});
    }
    return members;
}

constexpr std::size_t None = static_cast<std::size_t>(-1);

}  // namespace

bool HoldsObject(std::string_view text) {
    // Once the whole text is known to be one valid value, its first character that is not white
    // space settles the type.
    if (!json::Validate(text, json::Trailing::Reject)) return false;
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && text[start] == '{';
}

std::string MergeSettings(std::string_view current, std::string_view ours, const ChangedKeys& changed,
                          const MergeRules& rules) {
    std::vector<Member> merged = membersOf(current);
    const std::vector<Member> record = membersOf(ours);
    const auto sameKey = [&](std::string_view a, std::string_view b) {
        return rules.foldCase ? json::detail::EqualFold(a, b) : a == b;
    };
    const auto exactly = [&](std::string_view key) {
        for (std::size_t i = 0; i < merged.size(); ++i)
            if (merged[i].key == key) return i;
        return None;
    };

    for (std::size_t r = 0; r < record.size(); ++r) {
        const Member& mine = record[r];
        bool write = changed.contains(mine.key);
        for (std::size_t i = 0; !write && i < merged.size(); ++i) {
            // A key nobody changed is still written when the file's value under any matching
            // spelling does not fit.
            write = sameKey(merged[i].key, mine.key) && rules.fits && !rules.fits(mine.key, merged[i].value);
        }
        if (!write) continue;
        // The first spelling of the key keeps its place; loading would read
        // the last, so the others go.
        std::size_t at = exactly(mine.key);
        // Runs only without an exact match: in {"region": 1, "Region": 2} the second member's
        // place is kept.
        for (std::size_t i = 0; at == None && i < merged.size(); ++i)
            if (sameKey(merged[i].key, mine.key)) at = i;
        if (at != None) {
            // Going backwards keeps the indexes still to be visited valid after an erase. Removing
            // a member before the kept one shifts it, so with at = 2, erasing index 0 makes it 1.
            for (std::size_t i = merged.size(); i-- > 0;) {
                if (i != at && sameKey(merged[i].key, mine.key)) {
                    merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(i));
                    if (i < at) --at;
                }
            }
            merged[at] = mine;
            continue;
        }
        // A new key goes after the nearest record key before it that the
        // file holds, else before the nearest one after it.
        std::size_t insertAt = merged.size();
        bool placed = rules.sortedKeys;
        if (rules.sortedKeys) {
            insertAt = static_cast<std::size_t>(
                std::find_if(merged.begin(), merged.end(), [&](const Member& m) { return m.key > mine.key; }) -
                merged.begin());
        }
        // Keys inserted in earlier rounds count as neighbours too. With X, B, Y in the file and A,
        // B, C, D in the record, C lands after B and D then after C.
        for (std::size_t k = r; !placed && k-- > 0;) {
            if (const std::size_t i = exactly(record[k].key); i != None) insertAt = i + 1, placed = true;
        }
        for (std::size_t k = r + 1; !placed && k < record.size(); ++k) {
            if (const std::size_t i = exactly(record[k].key); i != None) insertAt = i, placed = true;
        }
        merged.insert(merged.begin() + static_cast<std::ptrdiff_t>(insertAt), mine);
    }
    // Keys in changed must be spelt as in the record: with case folding, another spelling would
    // count as absent and remove the record's own member.
    for (const std::string& key : changed) {
        const bool kept = std::any_of(record.begin(), record.end(), [&](const Member& m) { return m.key == key; });
        if (!kept) std::erase_if(merged, [&](const Member& m) { return sameKey(m.key, key); });
    }

    std::string text;
    json::Writer w(text, 2);
    w.BeginObject();
    for (const Member& m : merged) {
        w.Key(m.key);
        json::Cursor c(m.value);
        json::CopyValue(c, w);
    }
    w.EndObject();
    return text;
}

}  // namespace configuration
