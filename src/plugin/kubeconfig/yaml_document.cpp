/*
 * Wraps a libyaml document, reached through a library obtained at run time, so that YAML can be
 * read, searched, built and written back. Parse goes over the text twice: shapeError follows the
 * events to bound depth and node count, then a fresh parser loads the document. An empty document
 * is filled through the Add and Append methods, which refer to nodes by id. The document is owned
 * by a pointer whose deleter knows the library, and Write uses its contents up, so it comes last.
 */
#include "plugin/kubeconfig/yaml_document.h"

#include <cstring>

namespace kubeconfig {

namespace {

// libyaml's character type is unsigned char. A null pointer stays null, so an absent tag can pass
// through.
const yaml_char_t* bytes(const char* text) { return reinterpret_cast<const yaml_char_t*>(text); }

// libyaml counts lines and columns from 0.
std::string where(const yaml_mark_t& mark) {
    return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1);
}

std::string parseError(const yaml_parser_t& parser) {
    if (parser.error == YAML_MEMORY_ERROR) return "out of memory";
    std::string text = parser.problem ? parser.problem : "unreadable YAML";
    if (parser.context) text = std::string(parser.context) + ", " + text;
    return text + " at " + where(parser.problem_mark);
}

// Output callback for the emitter, which may call it several times with consecutive pieces.
// Returning 1 reports success; 0 would make the emitter stop with a write error.
int writeTo(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
}

// Follows the first document event by event and stops at the first
// collection nested beyond `maxDepth`, or at the node past `maxNodes`:
// libyaml's scanner takes time that grows with the square of the depth, and
// a loaded node takes a few hundred bytes however small its text, so such a
// text must be refused before it is loaded. Syntax errors are left to the
// load, which names them.
std::string shapeError(const YamlLibrary& lib, std::string_view text, std::size_t maxDepth, std::size_t maxNodes) {
    yaml_parser_t parser;
    if (!lib.parser_initialize(&parser)) return "out of memory";
    lib.parser_set_input_string(&parser, bytes(text.data()), text.size());
    std::string error;
    for (std::size_t depth = 0, nodes = 0;;) {
        yaml_event_t event;
        // A syntax error ends the loop with an empty text, which Parse takes as no objection.
        if (!lib.parser_parse(&parser, &event)) break;
        // Type and position are copied out because event_delete clears the event.
        const yaml_event_type_t type = event.type;
        const yaml_mark_t mark = event.start_mark;
        lib.event_delete(&event);
        // Keys count as values of their own: "a: [1, 2]" makes 5 nodes, the mapping, "a", the
        // sequence, "1" and "2". Aliases are not counted, as they point to a node that exists
        // already.
        if ((type == YAML_SCALAR_EVENT || type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT) &&
            ++nodes > maxNodes) {
            error = "it holds more than " + std::to_string(maxNodes) + " values, more than this reads (at " + where(mark) + ")";
            break;
        }
        if (type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT) {
            // With a maximum of 2, "[[[1]]]" is refused at the third bracket.
            if (++depth > maxDepth) {
                error = "it is nested deeper than " + std::to_string(maxDepth) + " levels at " + where(mark);
                break;
            }
        } else if (type == YAML_SEQUENCE_END_EVENT || type == YAML_MAPPING_END_EVENT) {
            --depth;
        } else if (type == YAML_DOCUMENT_END_EVENT || type == YAML_STREAM_END_EVENT) {
            // The load in Parse reads just one document, so later ones in the text need no check.
            break;
        }
    }
    lib.parser_delete(&parser);
    return error;
}

}  // namespace

// document_delete frees the nodes and what they hold but not the struct itself, which came from
// make_unique and needs its own delete.
void YamlDocument::Delete::operator()(yaml_document_t* document) const {
    lib->document_delete(document);
    delete document;
}

Result<YamlDocument> YamlDocument::Parse(std::string_view text, std::size_t maxDepth, std::size_t maxNodes) {
    Result<const YamlLibrary*> lib = LoadYamlLibrary();
    if (!lib) return std::unexpected(lib.error());
    // Runs before the loading parser exists, so returning here leaves nothing to clean up.
    if (std::string refused = shapeError(**lib, text, maxDepth, maxNodes); !refused.empty()) return Fail(std::move(refused));
    yaml_parser_t parser;
    // A second parser is needed because the first has consumed its input.
    if (!(*lib)->parser_initialize(&parser)) return Fail("out of memory");
    (*lib)->parser_set_input_string(&parser, bytes(text.data()), text.size());
    auto document = std::make_unique<yaml_document_t>();
    const bool loaded = (*lib)->parser_load(&parser, document.get()) != 0;
    // A failed load leaves the document freed and zeroed.
    std::unique_ptr<yaml_document_t, Delete> owned(document.release(), Delete{*lib});
    // Taken while the parser still holds its error fields; the parser is then deleted on success
    // and failure alike.
    std::string error = loaded ? "" : parseError(parser);
    (*lib)->parser_delete(&parser);
    if (!loaded) return Fail(std::move(error));
    return YamlDocument(*lib, std::move(owned));
}

Result<YamlDocument> YamlDocument::empty() {
    Result<const YamlLibrary*> lib = LoadYamlLibrary();
    if (!lib) return std::unexpected(lib.error());
    auto document = std::make_unique<yaml_document_t>();
    // Implicit start and end: no "---" or "..." around the text.
    if (!(*lib)->document_initialize(document.get(), nullptr, nullptr, nullptr, 1, 1)) return Fail("out of memory");
    return YamlDocument(*lib, std::unique_ptr<yaml_document_t, Delete>(document.release(), Delete{*lib}));
}

// Null for a document without nodes. In one built from empty, the first node added becomes the
// root.
const yaml_node_t* YamlDocument::Root() const { return lib_->document_get_root_node(document_.get()); }

// Ids start at 1, so valid ones run from 1 up to this count.
std::size_t YamlDocument::NodeCount() const {
    return static_cast<std::size_t>(document_->nodes.top - document_->nodes.start);
}

// Null for an id out of range. The pointer leads into the document's node array, which may move
// when a node is added, so fetch it again by id after an Add call.
const yaml_node_t* YamlDocument::Node(yaml_node_item_t id) const {
    return lib_->document_get_node(document_.get(), id);
}

// Accepts null or a node of another kind, so lookups can be chained without checks in between.
// Keys are compared by text, whether quoted or plain, and the first of several equal keys wins.
const yaml_node_t* YamlDocument::Find(const yaml_node_t* mapping, std::string_view key) const {
    if (mapping == nullptr || mapping->type != YAML_MAPPING_NODE) return nullptr;
    for (const yaml_node_pair_t* pair = mapping->data.mapping.pairs.start; pair < mapping->data.mapping.pairs.top;
         ++pair) {
        const yaml_node_t* name = Node(pair->key);
        if (name && name->type == YAML_SCALAR_NODE && ScalarText(name) == key) return Node(pair->value);
    }
    return nullptr;
}

// The new node belongs to nothing until it is appended to a parent. The result is its id, or 0 on
// failure, which has to be checked before the id is used. A null tag gives libyaml's default one.
yaml_node_item_t YamlDocument::AddScalar(std::string_view value, yaml_scalar_style_t style, const char* tag) {
    // libyaml reads the value by its length, but wants a pointer even for "".
    const char* text = value.empty() ? "" : value.data();
    return lib_->document_add_scalar(document_.get(), bytes(tag), bytes(text), static_cast<int>(value.size()),
                                     style);
}

yaml_node_item_t YamlDocument::AddSequence(yaml_sequence_style_t style, const char* tag) {
    return lib_->document_add_sequence(document_.get(), bytes(tag), style);
}

yaml_node_item_t YamlDocument::AddMapping(yaml_mapping_style_t style, const char* tag) {
    return lib_->document_add_mapping(document_.get(), bytes(tag), style);
}

// Both ids must exist and the first must be a sequence; libyaml asserts this instead of returning
// an error. False means that memory ran out.
bool YamlDocument::AppendItem(yaml_node_item_t sequence, yaml_node_item_t item) {
    return lib_->document_append_sequence_item(document_.get(), sequence, item) != 0;
}

bool YamlDocument::AppendPair(yaml_node_item_t mapping, yaml_node_item_t key, yaml_node_item_t value) {
    return lib_->document_append_mapping_pair(document_.get(), mapping, key, value) != 0;
}

Result<std::string> YamlDocument::Write() {
    std::string text;
    yaml_emitter_t emitter;
    if (!lib_->emitter_initialize(&emitter)) return Fail("out of memory");
    lib_->emitter_set_output(&emitter, writeTo, &text);
    // Writes non-ASCII characters as they are instead of as escapes.
    lib_->emitter_set_unicode(&emitter, 1);
    // Removes the line width limit, so long values such as base64 certificates are not folded.
    lib_->emitter_set_width(&emitter, -1);
    // The dump takes over the document's contents and frees them even when it fails, so the nodes
    // are gone afterwards. Closing flushes the remaining output into text, hence its result counts
    // too.
    const bool written = lib_->emitter_dump(&emitter, document_.get()) && lib_->emitter_close(&emitter);
    // The message is copied before emitter_delete clears the emitter.
    std::string error = written                    ? ""
                        : emitter.problem          ? emitter.problem
                        : emitter.error == YAML_MEMORY_ERROR ? "out of memory"
                                                   : "unknown error";
    lib_->emitter_delete(&emitter);
    if (!written) return Fail(std::move(error));
    return text;
}

// The view points into the document and is valid no longer than the node's text. An empty result
// can mean an empty scalar, a null pointer or a node of another kind.
std::string_view ScalarText(const yaml_node_t* node) {
    if (node == nullptr || node->type != YAML_SCALAR_NODE) return {};
    return {reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length};
}

// A null pointer gives false: a missing field is not the same as one set to null.
bool IsNull(const yaml_node_t* node) {
    if (node == nullptr || node->type != YAML_SCALAR_NODE) return false;
    const char* tag = reinterpret_cast<const char*>(node->tag);
    if (tag && std::strcmp(tag, YAML_NULL_TAG) == 0) return true;
    // Quoted or block text is a string even when it spells null.
    if (node->data.scalar.style != YAML_PLAIN_SCALAR_STYLE) return false;
    // The loader gives an untagged scalar the default string tag, so that tag does not rule out
    // null here; any other tag does.
    if (tag && std::strcmp(tag, YAML_DEFAULT_SCALAR_TAG) != 0) return false;
    const std::string_view text = ScalarText(node);
    // "key:" with nothing after it loads as an empty plain scalar and so counts as null.
    return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

}  // namespace kubeconfig
