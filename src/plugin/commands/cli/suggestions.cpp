#include "plugin/commands/cli/suggestions.h"

#include <algorithm>
#include <string>

namespace commands::cli {

namespace {

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Edits from a to b: insertions, deletions, substitutions, and swaps of two
// neighbouring letters (the commonest typing slip, "clsuters").
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

constexpr std::size_t ShortestPrefix = 3;

}  // namespace

std::vector<std::string_view> NearestNames(std::string_view typed, std::span<const std::string_view> names,
                                           std::size_t most) {
    const std::string wanted = lowerCase(typed);
    const std::size_t limit = wanted.size() / 3;
    struct Candidate {
        std::size_t distance;
        std::size_t order;
        std::string_view name;
        bool typedStartsIt;
        bool byStartAlone;  // more edits away than the limit
    };
    std::vector<Candidate> close;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = lowerCase(names[i]);
        const std::size_t distance = editDistance(wanted, name);
        const bool typedStartsIt = wanted.size() >= ShortestPrefix && name.starts_with(wanted);
        const bool startsTyped = name.size() >= ShortestPrefix && wanted.starts_with(name);
        if (distance <= limit || typedStartsIt || startsTyped) {
            close.push_back({distance, i, names[i], typedStartsIt, distance > limit});
        }
    }
    if (close.empty()) return {};
    // What the user began to type comes first, then by edits.
    std::ranges::sort(close, [](const Candidate& a, const Candidate& b) {
        if (a.typedStartsIt != b.typedStartsIt) return a.typedStartsIt;
        return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
    });
    // Names share long beginnings ("cluster-", "worker-"), which leaves the
    // others few edits apart too: beyond one edit more than the nearest, a
    // name counts only by its start.
    const std::size_t fewest = std::ranges::min_element(close, {}, &Candidate::distance)->distance;
    std::vector<std::string_view> nearest;
    for (const Candidate& candidate : close) {
        if (nearest.size() == most) break;
        const bool byStart = candidate.typedStartsIt || candidate.byStartAlone;
        if (!byStart && candidate.distance > fewest + 1) continue;
        nearest.push_back(candidate.name);
    }
    return nearest;
}

}  // namespace commands::cli
