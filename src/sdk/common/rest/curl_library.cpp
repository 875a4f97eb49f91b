#include "sdk/common/rest/curl_library.h"

#include <map>
#include <memory>
#include <mutex>

#include "sdk/common/platform/shared_library.h"

namespace rest {

namespace {

Result<CurlLibrary> open(const std::string& name) {
    const auto library = platform::SharedLibrary::open(name);
    if (!library) return fail("cannot load the HTTP library " + name + ": " + library.error());
    CurlLibrary lib{};
    CURLcode (*global_init)(long) = nullptr;
    const char* missing = nullptr;
    if (!library->resolve("curl_global_init", global_init)) missing = "curl_global_init";
    else if (!library->resolve("curl_easy_init", lib.easy_init)) missing = "curl_easy_init";
    else if (!library->resolve("curl_easy_setopt", lib.easy_setopt)) missing = "curl_easy_setopt";
    else if (!library->resolve("curl_easy_perform", lib.easy_perform)) missing = "curl_easy_perform";
    else if (!library->resolve("curl_easy_getinfo", lib.easy_getinfo)) missing = "curl_easy_getinfo";
    else if (!library->resolve("curl_easy_cleanup", lib.easy_cleanup)) missing = "curl_easy_cleanup";
    else if (!library->resolve("curl_easy_strerror", lib.easy_strerror)) missing = "curl_easy_strerror";
    else if (!library->resolve("curl_slist_append", lib.slist_append)) missing = "curl_slist_append";
    else if (!library->resolve("curl_slist_free_all", lib.slist_free_all)) missing = "curl_slist_free_all";
    if (missing) return fail("cannot load the HTTP library " + name + ": it has no " + missing);
    if (const CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        return fail("cannot initialise the HTTP library " + name + ": error " + std::to_string(rc));
    }
    return lib;
}

}  // namespace

Result<const CurlLibrary*> LoadCurlLibrary(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, Result<CurlLibrary>> loaded;
    std::lock_guard lock(mutex);
    auto it = loaded.find(name);
    if (it == loaded.end()) it = loaded.emplace(name, open(name)).first;
    if (!it->second) return std::unexpected(it->second.error());
    return &*it->second;
}

}  // namespace rest
