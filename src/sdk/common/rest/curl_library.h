#pragma once

// The libcurl functions the transport uses, resolved at run time so that
// commands that never send a request do not pay for loading the library and
// its dependencies. Include only from the transport's own sources: this pulls
// in curl's header for its types and constants.

#include <curl/curl.h>

#include <string>

#include "sdk/common/error.h"

namespace rest {

// Each member is named after the library function it holds.
// NOLINTBEGIN(readability-identifier-naming)
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};
// NOLINTEND(readability-identifier-naming)

// Loads the named library once per process (later calls return the same
// table) and initialises it. The error names the library and the loader's
// reason.
Result<const CurlLibrary*> LoadCurlLibrary(const std::string& name);

}  // namespace rest
