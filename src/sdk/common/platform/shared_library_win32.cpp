#include "sdk/common/platform/shared_library.h"

// The Windows build links curl and libzip statically, so that the .exe needs
// nothing beside it: "opening" either finds the linked-in functions by name.
#include <curl/curl.h>
#include <zip.h>

#include <cstring>
#include <span>

namespace platform {

const char* const curlLibraryName = "libcurl";
const char* const zipLibraryName = "libzip";

namespace {

struct LinkedFunction {
    const char* name;
    void* address;
};

template <class F>
LinkedFunction linked(const char* name, F* function) {
    return {name, reinterpret_cast<void*>(function)};
}

struct LinkedLibrary {
    const char* name;
    std::span<const LinkedFunction> functions;
};

const LinkedFunction curlFunctions[] = {
    linked("curl_global_init", &curl_global_init),     linked("curl_easy_init", &curl_easy_init),
    linked("curl_easy_setopt", &curl_easy_setopt),     linked("curl_easy_perform", &curl_easy_perform),
    linked("curl_easy_getinfo", &curl_easy_getinfo),   linked("curl_easy_cleanup", &curl_easy_cleanup),
    linked("curl_easy_strerror", &curl_easy_strerror), linked("curl_slist_append", &curl_slist_append),
    linked("curl_slist_free_all", &curl_slist_free_all),
};

const LinkedFunction zipFunctions[] = {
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

const LinkedLibrary libraries[] = {
    {"libcurl", curlFunctions},
    {"libzip", zipFunctions},
};

}  // namespace

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& name) {
    for (const LinkedLibrary& library : libraries) {
        if (name == library.name) return SharedLibrary(const_cast<LinkedLibrary*>(&library));
    }
    return std::unexpected("not linked into this program");
}

void* SharedLibrary::symbol(const char* name) const {
    for (const LinkedFunction& function : static_cast<const LinkedLibrary*>(handle_)->functions) {
        if (std::strcmp(function.name, name) == 0) return function.address;
    }
    return nullptr;
}

}  // namespace platform
