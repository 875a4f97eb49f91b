/*
 * Serves SharedLibrary from tables of linked-in functions instead of the system's loader. Three
 * arrays pair function names with addresses, and Libraries pairs each library name with its array.
 * Open hands out a pointer to the matching row as the handle, and Symbol turns that handle back
 * into the row and searches its functions. The tables last as long as the program, so a handle
 * needs no closing and may be copied freely.
 */
#include "sdk/common/platform/shared_library.h"

// The Windows build links curl, libzip and libyaml statically, so that the
// .exe needs nothing beside it: "opening" one finds the linked-in functions
// by name.
#include <curl/curl.h>
#include <yaml.h>
#include <zip.h>

#include <cstring>
#include <span>

namespace platform {

// Here these are keys, not files on disk: each must equal the name of its row in Libraries, or
// Open will not find it.
const char* const CurlLibraryName = "libcurl";
const char* const ZipLibraryName = "libzip";
const char* const YamlLibraryName = "libyaml";

namespace {

// The address is untyped so that one array can hold functions of different signatures.
// SharedLibrary::Resolve casts it to the type of its target, which must therefore match the real
// function.
struct LinkedFunction {
    const char* name;
    void* address;
};

// This is not constexpr, so the function tables may be filled only during start-up; look-ups
// belong after static initialisation.
template <class F>
LinkedFunction linked(const char* name, F* function) {
    return {name, reinterpret_cast<void*>(function)};
}

struct LinkedLibrary {
    const char* name;
    // Only a view, so the array behind it must outlive the row, as the static arrays below do.
    std::span<const LinkedFunction> functions;
};

// A function fetched by name needs an entry here, or LoadFunctions reports it missing at run time.
// Taking its address also makes the linker bring it in from the static library.
const LinkedFunction CurlFunctions[] = {
    linked("curl_global_init", &curl_global_init),     linked("curl_easy_init", &curl_easy_init),
    linked("curl_easy_setopt", &curl_easy_setopt),     linked("curl_easy_perform", &curl_easy_perform),
    linked("curl_easy_getinfo", &curl_easy_getinfo),   linked("curl_easy_cleanup", &curl_easy_cleanup),
    linked("curl_easy_strerror", &curl_easy_strerror), linked("curl_slist_append", &curl_slist_append),
    linked("curl_slist_free_all", &curl_slist_free_all),
};

// Nothing ties the text to the function beside it: a row with the wrong name still compiles and
// hands out the wrong address. The order of the rows does not matter.
const LinkedFunction ZipFunctions[] = {
    linked("zip_open", &zip_open),
    linked("zip_discard", &zip_discard),
    linked("zip_get_num_entries", &zip_get_num_entries),
    linked("zip_stat_init", &zip_stat_init),
    linked("zip_stat_index", &zip_stat_index),
    linked("zip_file_get_external_attributes", &zip_file_get_external_attributes),
    linked("zip_fopen_index", &zip_fopen_index),
    linked("zip_fread", &zip_fread),
    linked("zip_fclose", &zip_fclose),
    linked("zip_get_error", &zip_get_error),
    linked("zip_file_get_error", &zip_file_get_error),
    linked("zip_error_init_with_code", &zip_error_init_with_code),
    linked("zip_error_strerror", &zip_error_strerror),
    linked("zip_error_fini", &zip_error_fini),
};

// Covers both ways of using libyaml: whole documents (load and dump) and single events (parse and
// emit).
const LinkedFunction YamlFunctions[] = {
    linked("yaml_parser_initialize", &yaml_parser_initialize),
    linked("yaml_parser_set_input_string", &yaml_parser_set_input_string),
    linked("yaml_parser_load", &yaml_parser_load),
    linked("yaml_parser_parse", &yaml_parser_parse),
    linked("yaml_event_delete", &yaml_event_delete),
    linked("yaml_parser_delete", &yaml_parser_delete),
    linked("yaml_document_initialize", &yaml_document_initialize),
    linked("yaml_document_delete", &yaml_document_delete),
    linked("yaml_document_get_node", &yaml_document_get_node),
    linked("yaml_document_get_root_node", &yaml_document_get_root_node),
    linked("yaml_document_add_scalar", &yaml_document_add_scalar),
    linked("yaml_document_add_sequence", &yaml_document_add_sequence),
    linked("yaml_document_add_mapping", &yaml_document_add_mapping),
    linked("yaml_document_append_sequence_item", &yaml_document_append_sequence_item),
    linked("yaml_document_append_mapping_pair", &yaml_document_append_mapping_pair),
    linked("yaml_emitter_initialize", &yaml_emitter_initialize),
    linked("yaml_emitter_set_output", &yaml_emitter_set_output),
    linked("yaml_emitter_set_unicode", &yaml_emitter_set_unicode),
    linked("yaml_emitter_set_width", &yaml_emitter_set_width),
    linked("yaml_emitter_dump", &yaml_emitter_dump),
    linked("yaml_emitter_close", &yaml_emitter_close),
    linked("yaml_emitter_delete", &yaml_emitter_delete),
    linked("yaml_emitter_emit", &yaml_emitter_emit),
    linked("yaml_stream_start_event_initialize", &yaml_stream_start_event_initialize),
    linked("yaml_stream_end_event_initialize", &yaml_stream_end_event_initialize),
    linked("yaml_document_start_event_initialize", &yaml_document_start_event_initialize),
    linked("yaml_document_end_event_initialize", &yaml_document_end_event_initialize),
    linked("yaml_sequence_start_event_initialize", &yaml_sequence_start_event_initialize),
    linked("yaml_sequence_end_event_initialize", &yaml_sequence_end_event_initialize),
    linked("yaml_mapping_start_event_initialize", &yaml_mapping_start_event_initialize),
    linked("yaml_mapping_end_event_initialize", &yaml_mapping_end_event_initialize),
    linked("yaml_scalar_event_initialize", &yaml_scalar_event_initialize),
};

// Each span takes its length from its array, so a function added above needs no change here.
const LinkedLibrary Libraries[] = {
    {"libcurl", CurlFunctions},
    {"libzip", ZipFunctions},
    {"libyaml", YamlFunctions},
};

}  // namespace

std::expected<SharedLibrary, std::string> SharedLibrary::Open(const std::string& name) {
    for (const LinkedLibrary& library : Libraries) {
        // The const_cast only fits the row into the untyped handle; Symbol casts it back to const,
        // so nothing is written through it.
        if (name == library.name) return SharedLibrary(const_cast<LinkedLibrary*>(&library));
    }
    // Stands in for the loader's reason, which LoadFunctions appends to its own "cannot load"
    // text.
    return std::unexpected("not linked into this program");
}

void* SharedLibrary::Symbol(const char* name) const {
    for (const LinkedFunction& function : static_cast<const LinkedLibrary*>(handle_)->functions) {
        // Compares the characters, not the pointers, since the caller's literal need not be the
        // same object as the one in the table.
        if (std::strcmp(function.name, name) == 0) return function.address;
    }
    // Resolve turns this null into false, and LoadFunctions then names the function as missing.
    return nullptr;
}

}  // namespace platform
