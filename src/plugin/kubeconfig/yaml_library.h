#pragma once

// The libyaml functions the kubeconfig merge and the YAML output use,
// resolved on first use, so that no other command loads (or pays for) the
// YAML library. Include only from their own sources.

#include <yaml.h>

#include "sdk/common/error.h"

namespace kubeconfig {

// Each member is named after the library function it holds.
// NOLINTBEGIN(readability-identifier-naming)
struct YamlLibrary {
    decltype(&::yaml_parser_initialize) parser_initialize;
    decltype(&::yaml_parser_set_input_string) parser_set_input_string;
    decltype(&::yaml_parser_load) parser_load;
    decltype(&::yaml_parser_parse) parser_parse;
    decltype(&::yaml_event_delete) event_delete;
    decltype(&::yaml_parser_delete) parser_delete;
    decltype(&::yaml_document_initialize) document_initialize;
    decltype(&::yaml_document_delete) document_delete;
    decltype(&::yaml_document_get_node) document_get_node;
    decltype(&::yaml_document_get_root_node) document_get_root_node;
    decltype(&::yaml_document_add_scalar) document_add_scalar;
    decltype(&::yaml_document_add_sequence) document_add_sequence;
    decltype(&::yaml_document_add_mapping) document_add_mapping;
    decltype(&::yaml_document_append_sequence_item) document_append_sequence_item;
    decltype(&::yaml_document_append_mapping_pair) document_append_mapping_pair;
    decltype(&::yaml_emitter_initialize) emitter_initialize;
    decltype(&::yaml_emitter_set_output) emitter_set_output;
    decltype(&::yaml_emitter_set_unicode) emitter_set_unicode;
    decltype(&::yaml_emitter_set_width) emitter_set_width;
    decltype(&::yaml_emitter_dump) emitter_dump;
    decltype(&::yaml_emitter_close) emitter_close;
    decltype(&::yaml_emitter_delete) emitter_delete;
    decltype(&::yaml_emitter_emit) emitter_emit;
    decltype(&::yaml_stream_start_event_initialize) stream_start_event_initialize;
    decltype(&::yaml_stream_end_event_initialize) stream_end_event_initialize;
    decltype(&::yaml_document_start_event_initialize) document_start_event_initialize;
    decltype(&::yaml_document_end_event_initialize) document_end_event_initialize;
    decltype(&::yaml_sequence_start_event_initialize) sequence_start_event_initialize;
    decltype(&::yaml_sequence_end_event_initialize) sequence_end_event_initialize;
    decltype(&::yaml_mapping_start_event_initialize) mapping_start_event_initialize;
    decltype(&::yaml_mapping_end_event_initialize) mapping_end_event_initialize;
    decltype(&::yaml_scalar_event_initialize) scalar_event_initialize;
};
// NOLINTEND(readability-identifier-naming)

// Loads libyaml once per process; later calls return the same table. The
// error names the library and the loader's reason.
Result<const YamlLibrary*> LoadYamlLibrary();

}  // namespace kubeconfig
