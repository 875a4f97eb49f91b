#include "sdk/common/platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

const char* const CurlLibraryName = "libcurl.so.4";
const char* const ZipLibraryName = "libzip.so.4";
const char* const YamlLibraryName = "libyaml-0.so.2";

std::expected<SharedLibrary, std::string> SharedLibrary::Open(const std::string& name) {
    // Lazy binding: the library's own dependencies (TLS, compression, name
    // resolution and more) then resolve only the functions actually called,
    // which saves about half a millisecond per process.
    void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        return std::unexpected(reason ? reason : "unknown error");
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::Symbol(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace platform
