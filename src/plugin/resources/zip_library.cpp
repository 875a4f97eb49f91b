/*
 * Loads the zip library at run time and hands out its functions as a table of pointers.
 * LoadZipLibrary runs open once; open has resolve fill the table symbol by symbol. The outcome,
 * good or bad, is kept and shared by later callers.
 */
#include "plugin/resources/zip_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace resources {

namespace {

constexpr const char* libraryName = "libzip.so.4";

// Casts the symbol's address to the target's pointer type. Once missing holds a name, further
// calls do nothing, so the error names the first gap.
template <class F>
void resolve(void* handle, const char* symbol, F& target, const char*& missing) {
    if (missing) return;
    void* address = ::dlsym(handle, symbol);
    if (!address) missing = symbol;
    target = reinterpret_cast<F>(address);
}

Result<ZipLibrary> open() {
    void* handle = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return fail(std::string("cannot load the zip library ") + libraryName + ": " +
                    (reason ? reason : "unknown error"));
    }
    ZipLibrary lib{};
    const char* missing = nullptr;
    resolve(handle, "zip_open", lib.open, missing);
    resolve(handle, "zip_discard", lib.discard, missing);
    resolve(handle, "zip_get_num_entries", lib.get_num_entries, missing);
    resolve(handle, "zip_stat_init", lib.stat_init, missing);
    resolve(handle, "zip_stat_index", lib.stat_index, missing);
    resolve(handle, "zip_file_get_external_attributes", lib.file_get_external_attributes, missing);
    resolve(handle, "zip_fopen_index", lib.fopen_index, missing);
    resolve(handle, "zip_fread", lib.fread, missing);
    resolve(handle, "zip_fclose", lib.fclose, missing);
    resolve(handle, "zip_get_error", lib.get_error, missing);
    resolve(handle, "zip_file_get_error", lib.file_get_error, missing);
    resolve(handle, "zip_error_init_with_code", lib.error_init_with_code, missing);
    resolve(handle, "zip_error_strerror", lib.error_strerror, missing);
    resolve(handle, "zip_error_fini", lib.error_fini, missing);
    // A partly filled table is never returned: one gap unloads the library and fails the whole
    // load.
    if (missing) {
        ::dlclose(handle);
        return fail(std::string("cannot load the zip library ") + libraryName + ": it has no " + missing);
    }
    // The library stays loaded for the rest of the process.
    return lib;
}

}  // namespace

Result<const ZipLibrary*> LoadZipLibrary() {
    static std::once_flag once;
    // Holds a placeholder until call_once stores the real outcome. A failed load is not tried
    // again, and the pointer handed out stays valid because this is static.
    static Result<ZipLibrary> loaded = fail("");
    std::call_once(once, [] { loaded = open(); });
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

}  // namespace resources
