/*
 * Fills a table with libzip's function pointers by looking each one up by name in the shared
 * library at run time, so nothing here links to libzip directly. LoadZipLibrary hands open to
 * LoadOnce, which keeps the filled table for later callers; a failed load comes back as an error
 * instead of a table.
 */
#include "plugin/kubeconfig/zip_library.h"

#include <string>

#include "sdk/common/platform/load_once.h"
#include "sdk/common/platform/shared_library.h"

namespace kubeconfig {

namespace {

Result<ZipLibrary> open(const std::string& name) {
    auto loaded = platform::LoadFunctions<ZipLibrary>(
        name, "the zip library", [](auto& lib, const auto& resolve) {
            // The string has to name the same function as the member's declared type, because the
            // compiler can't check one against the other. A new member of ZipLibrary needs its own
            // line here.
            resolve("zip_open", lib.open);
            resolve("zip_discard", lib.discard);
            resolve("zip_get_num_entries", lib.get_num_entries);
            resolve("zip_stat_init", lib.stat_init);
            resolve("zip_stat_index", lib.stat_index);
            resolve("zip_file_get_external_attributes", lib.file_get_external_attributes);
            resolve("zip_fopen_index", lib.fopen_index);
            resolve("zip_fread", lib.fread);
            resolve("zip_fclose", lib.fclose);
            resolve("zip_get_error", lib.get_error);
            resolve("zip_file_get_error", lib.file_get_error);
            resolve("zip_error_init_with_code", lib.error_init_with_code);
            resolve("zip_error_strerror", lib.error_strerror);
            resolve("zip_error_fini", lib.error_fini);
        });
    if (!loaded) return Fail(loaded.error());
    return *loaded;
}

}  // namespace

Result<const ZipLibrary*> LoadZipLibrary() { return platform::LoadOnce(platform::ZipLibraryName, open); }

}  // namespace kubeconfig
