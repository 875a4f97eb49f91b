#include "sdk/common/rest/curl_library.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace rest {

namespace {

template <class F>
bool resolve(void* handle, const char* symbol, F& target) {
    void* address = ::dlsym(handle, symbol);
    if (!address) return false;
    target = reinterpret_cast<F>(address);
    return true;
}

Result<CurlLibrary> open(const std::string& name) {
    // Lazy binding: the library's dependencies (TLS, compression, name
    // resolution and more) then resolve only the functions a request
    // actually calls, which saves about half a millisecond per process. The
    // functions used here are still resolved, and checked, below.
    void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return fail("cannot load the HTTP library " + name + ": " + (reason ? reason : "unknown error"));
    }
    CurlLibrary lib{};
    CURLcode (*global_init)(long) = nullptr;
    const char* missing = nullptr;
    if (!resolve(handle, "curl_global_init", global_init)) missing = "curl_global_init";
    else if (!resolve(handle, "curl_easy_init", lib.easy_init)) missing = "curl_easy_init";
    else if (!resolve(handle, "curl_easy_setopt", lib.easy_setopt)) missing = "curl_easy_setopt";
    else if (!resolve(handle, "curl_easy_perform", lib.easy_perform)) missing = "curl_easy_perform";
    else if (!resolve(handle, "curl_easy_getinfo", lib.easy_getinfo)) missing = "curl_easy_getinfo";
    else if (!resolve(handle, "curl_easy_cleanup", lib.easy_cleanup)) missing = "curl_easy_cleanup";
    else if (!resolve(handle, "curl_easy_strerror", lib.easy_strerror)) missing = "curl_easy_strerror";
    else if (!resolve(handle, "curl_slist_append", lib.slist_append)) missing = "curl_slist_append";
    else if (!resolve(handle, "curl_slist_free_all", lib.slist_free_all)) missing = "curl_slist_free_all";
    if (missing) {
        ::dlclose(handle);
        return fail("cannot load the HTTP library " + name + ": it has no " + missing);
    }
    // The library stays loaded for the rest of the process.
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
