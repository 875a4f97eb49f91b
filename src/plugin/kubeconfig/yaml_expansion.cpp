/*
 * Measures how deep and how large a document becomes when each alias is read as a copy, without
 * making the copies. The walk from the root opens each reachable node once on an explicit stack
 * and measures it after its children, so a shared node's depth and size are reused wherever it is
 * referred to. Bad ids, cycles and excess depth end the walk at once; the share of nodes owed to
 * aliases is judged after it.
 */
#include "plugin/kubeconfig/yaml_expansion.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kubeconfig {

namespace {

// Half the range, so two values at or below it add up without wrapping; add() then caps the sum
// here again.
constexpr std::uint64_t Saturated = std::numeric_limits<std::uint64_t>::max() / 2;

std::uint64_t add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, Saturated); }

// kubectl's YAML reader refuses a document once more than a share of the
// nodes it has read came from aliases: 99% up to 400,000 nodes, falling to
// 10% at 4,000,000.
double allowedAliasShare(std::uint64_t nodes) {
    constexpr double low = 400'000, high = 4'000'000;
    if (nodes <= low) return 0.99;
    if (nodes >= high) return 0.10;
    // Linear between the two bounds: at 2,200,000 nodes, halfway, the share is 0.99 - 0.89 * 0.5 =
    // 0.545.
    return 0.99 - 0.89 * ((static_cast<double>(nodes) - low) / (high - low));
}

// The ids of a node's children in order: items, or keys and values.
std::vector<yaml_node_item_t> childrenOf(const yaml_node_t& node) {
    std::vector<yaml_node_item_t> children;
    if (node.type == YAML_SEQUENCE_NODE) {
        children.assign(node.data.sequence.items.start, node.data.sequence.items.top);
    } else if (node.type == YAML_MAPPING_NODE) {
        for (const yaml_node_pair_t* pair = node.data.mapping.pairs.start; pair < node.data.mapping.pairs.top; ++pair) {
            children.push_back(pair->key);
            children.push_back(pair->value);
        }
    }
    return children;
}

}  // namespace

Status CheckAliasExpansion(const YamlDocument& document, std::size_t maxDepth) {
    const yaml_node_t* root = document.Root();
    if (root == nullptr) return {};
    const std::size_t count = document.NodeCount();

    // Each node's depth and size with its aliases expanded, found without
    // recursion (the document may be deep), each node once.
    enum class State : std::uint8_t { New, Open, Done };
    std::vector<State> state(count + 1, State::New);
    std::vector<std::size_t> depth(count + 1, 0);
    std::vector<std::uint64_t> size(count + 1, 0);
    struct Frame {
        yaml_node_item_t id;
        std::vector<yaml_node_item_t> children;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    const auto open = [&](yaml_node_item_t id) {
        state[id] = State::Open;
        stack.push_back({id, childrenOf(*document.Node(id))});
    };
    open(1);
    std::uint64_t distinct = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.children.size()) {
            const yaml_node_item_t child = frame.children[frame.next++];
            if (child < 1 || static_cast<std::size_t>(child) > count) return Fail("it refers to a node it does not hold");
            // Open nodes are those still on the stack, the ancestors of this child. A Done node is
            // merely shared, and its measures are ready for use.
            if (state[child] == State::Open) return Fail("an alias refers to a node that holds it");
            // Opening a child may move the stack's storage and leave `frame` dangling, so the loop
            // starts over and fetches it again.
            if (state[child] == State::New) open(child);
            continue;
        }
        std::size_t deepest = 0;
        std::uint64_t nodes = 1;
        // For `[&a [x, y], *a]` the inner list has size 3 and the root 1 + 3 + 3 = 7; with 4
        // distinct nodes, 3 come from aliases.
        for (const yaml_node_item_t child : frame.children) {
            deepest = std::max(deepest, depth[child]);
            nodes = add(nodes, size[child]);
        }
        // An empty list or mapping still counts as one level; a scalar adds none.
        const bool collection = !frame.children.empty() || document.Node(frame.id)->type != YAML_SCALAR_NODE;
        depth[frame.id] = deepest + (collection ? 1 : 0);
        if (depth[frame.id] > maxDepth) {
            return Fail("it is nested deeper than " + std::to_string(maxDepth) + " levels once its aliases are followed");
        }
        size[frame.id] = nodes;
        state[frame.id] = State::Done;
        ++distinct;
        stack.pop_back();
    }

    const std::uint64_t expanded = size[1];
    const std::uint64_t fromAliases = expanded - distinct;
    // Up to 1000 expanded nodes, or 100 from aliases, the share does not matter.
    if (fromAliases > 100 && expanded > 1000 &&
        static_cast<double>(fromAliases) / static_cast<double>(expanded) > allowedAliasShare(expanded)) {
        return Fail("its aliases expand it to " + (expanded >= Saturated ? std::string("billions of") : std::to_string(expanded)) +
                    " nodes, more than kubectl reads");
    }
    return {};
}

}  // namespace kubeconfig
