#pragma once

// One YAML document held by libyaml: read from text, looked into node by
// node, built up and written back out as text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "plugin/kubeconfig/yaml_library.h"

namespace kubeconfig {

class YamlDocument {
public:
    // The first document of `text`; a text without any gives a document
    // without a root. Collections nested deeper than `maxDepth`, and more
    // than `maxNodes` nodes, are refused before the document is built. The
    // error says what is wrong and where.
    static Result<YamlDocument> Parse(std::string_view text, std::size_t maxDepth = DefaultMaxDepth,
                                      std::size_t maxNodes = DefaultMaxNodes);
    // Far beyond any configuration file, and shallow enough that writing the
    // document back, which recurses once per level, fits the smallest stack
    // a program gets (1 MB on Windows).
    static constexpr std::size_t DefaultMaxDepth = 1000;
    // A kubeconfig takes some thirty nodes per cluster: this is room for
    // thousands of clusters, and about 100 MB once loaded and merged, where
    // a 4 MB text of two million empty values would take 800 MB.
    static constexpr std::size_t DefaultMaxNodes = 250'000;
    // A document without nodes, to be built.
    static Result<YamlDocument> empty();

    // Null for a document without nodes.
    const yaml_node_t* Root() const;
    // Nodes are numbered from 1 to NodeCount().
    std::size_t NodeCount() const;
    const yaml_node_t* Node(yaml_node_item_t id) const;
    // The value of the first `key` of a mapping; null when it has none (or
    // `mapping` is not one).
    const yaml_node_t* Find(const yaml_node_t* mapping, std::string_view key) const;

    // Building; each returns the new node's id, 0 when libyaml refuses (a
    // text that is not UTF-8, no memory). The first node added is the root.
    yaml_node_item_t AddScalar(std::string_view value, yaml_scalar_style_t style, const char* tag = nullptr);
    yaml_node_item_t AddSequence(yaml_sequence_style_t style, const char* tag = nullptr);
    yaml_node_item_t AddMapping(yaml_mapping_style_t style, const char* tag = nullptr);
    bool AppendItem(yaml_node_item_t sequence, yaml_node_item_t item);
    bool AppendPair(yaml_node_item_t mapping, yaml_node_item_t key, yaml_node_item_t value);

    // The document as YAML text, without line folding or escapes of
    // non-ASCII text. libyaml takes the nodes apart as it writes them, so the
    // document is empty afterwards.
    Result<std::string> Write();

private:
    struct Delete {
        const YamlLibrary* lib;
        void operator()(yaml_document_t* document) const;
    };
    YamlDocument(const YamlLibrary* lib, std::unique_ptr<yaml_document_t, Delete> document)
        : lib_(lib), document_(std::move(document)) {}

    const YamlLibrary* lib_;
    std::unique_ptr<yaml_document_t, Delete> document_;
};

// The text of a scalar node ("" for any other node).
std::string_view ScalarText(const yaml_node_t* node);

// A scalar that reads as null: an empty plain value, "~" or "null", or one
// tagged null.
bool IsNull(const yaml_node_t* node);

}  // namespace kubeconfig
