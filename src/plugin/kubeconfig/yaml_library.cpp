/*
 * Fills a table of function pointers with libyaml's functions, looked up by name in the shared
 * library at run time. LoadYamlLibrary hands `open` to LoadOnce, which supplies the library's name
 * and gives callers a pointer to the shared table. The other sources call libyaml through that
 * table.
 */
#include "plugin/kubeconfig/yaml_library.h"

#include <string>

#include "sdk/common/platform/load_once.h"
#include "sdk/common/platform/shared_library.h"

namespace kubeconfig {

namespace {

// Builds the table by value, or passes on the loader's error.
Result<YamlLibrary> open(const std::string& name) {
    auto loaded = platform::LoadFunctions<YamlLibrary>(
        name, "the YAML library", [](auto& lib, const auto& resolve) {
            // Each line ties an exported name to the member of that name without its "yaml_"
            // prefix. The member's type comes from yaml.h, but the compiler cannot check the
            // string: a name paired with the wrong member would be called with the wrong
            // signature. A new member of YamlLibrary needs its own line here.
            resolve("yaml_parser_initialize", lib.parser_initialize);
            resolve("yaml_parser_set_input_string", lib.parser_set_input_string);
            resolve("yaml_parser_load", lib.parser_load);
            resolve("yaml_parser_parse", lib.parser_parse);
            resolve("yaml_event_delete", lib.event_delete);
            resolve("yaml_parser_delete", lib.parser_delete);
            resolve("yaml_document_initialize", lib.document_initialize);
            resolve("yaml_document_delete", lib.document_delete);
            resolve("yaml_document_get_node", lib.document_get_node);
            resolve("yaml_document_get_root_node", lib.document_get_root_node);
            resolve("yaml_document_add_scalar", lib.document_add_scalar);
            resolve("yaml_document_add_sequence", lib.document_add_sequence);
            resolve("yaml_document_add_mapping", lib.document_add_mapping);
            resolve("yaml_document_append_sequence_item", lib.document_append_sequence_item);
            resolve("yaml_document_append_mapping_pair", lib.document_append_mapping_pair);
            resolve("yaml_emitter_initialize", lib.emitter_initialize);
            resolve("yaml_emitter_set_output", lib.emitter_set_output);
            resolve("yaml_emitter_set_unicode", lib.emitter_set_unicode);
            resolve("yaml_emitter_set_width", lib.emitter_set_width);
            // Dump writes a whole document built in memory, while emit, below, takes one event at
            // a time.
            resolve("yaml_emitter_dump", lib.emitter_dump);
            resolve("yaml_emitter_close", lib.emitter_close);
            resolve("yaml_emitter_delete", lib.emitter_delete);
            resolve("yaml_emitter_emit", lib.emitter_emit);
            // These only fill in an event; nothing is written until it is passed to emitter_emit.
            resolve("yaml_stream_start_event_initialize", lib.stream_start_event_initialize);
            resolve("yaml_stream_end_event_initialize", lib.stream_end_event_initialize);
            resolve("yaml_document_start_event_initialize", lib.document_start_event_initialize);
            resolve("yaml_document_end_event_initialize", lib.document_end_event_initialize);
            resolve("yaml_sequence_start_event_initialize", lib.sequence_start_event_initialize);
            resolve("yaml_sequence_end_event_initialize", lib.sequence_end_event_initialize);
            resolve("yaml_mapping_start_event_initialize", lib.mapping_start_event_initialize);
            resolve("yaml_mapping_end_event_initialize", lib.mapping_end_event_initialize);
            resolve("yaml_scalar_event_initialize", lib.scalar_event_initialize);
        });
    if (!loaded) return Fail(loaded.error());
    return *loaded;
}

}  // namespace

Result<const YamlLibrary*> LoadYamlLibrary() { return platform::LoadOnce(platform::YamlLibraryName, open); }

}  // namespace kubeconfig
