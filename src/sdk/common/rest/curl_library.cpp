/*
 * Fills a table of libcurl functions at run time and runs libcurl's global set-up before the table
 * is handed out, so that no caller can reach the other functions first.
 */
#include "sdk/common/rest/curl_library.h"

#include "sdk/common/platform/load_once.h"
#include "sdk/common/platform/shared_library.h"

namespace rest {

namespace {

Result<CurlLibrary> open(const std::string& name) {
    // Stays outside the table because only the set-up below calls it.
    CURLcode (*globalInit)(long) = nullptr;
    auto lib = platform::LoadFunctions<CurlLibrary>(
        name, "the HTTP library", [&globalInit](auto& table, const auto& resolve) {
            resolve("curl_global_init", globalInit);
            resolve("curl_easy_init", table.easy_init);
            resolve("curl_easy_setopt", table.easy_setopt);
            resolve("curl_easy_perform", table.easy_perform);
            resolve("curl_easy_getinfo", table.easy_getinfo);
            resolve("curl_easy_cleanup", table.easy_cleanup);
            resolve("curl_easy_strerror", table.easy_strerror);
            resolve("curl_slist_append", table.slist_append);
            resolve("curl_slist_free_all", table.slist_free_all);
        });
    if (!lib) return Fail(lib.error());
    // Has to follow the check above: after a failed load globalInit may still be null.
    if (const CURLcode rc = globalInit(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        return Fail("cannot initialise the HTTP library " + name + ": error " + std::to_string(rc));
    }
    return *lib;
}

}  // namespace

Result<const CurlLibrary*> LoadCurlLibrary(const std::string& name) { return platform::LoadOnce(name, open); }

}  // namespace rest
