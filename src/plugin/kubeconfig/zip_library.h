#pragma once

// The libzip functions the archive extraction uses, resolved on first use:
// libzip brings libcrypto and libbz2 along, which every other command would
// otherwise load (and pay for) at start. Include only from the extraction's
// own sources.

#include <zip.h>

#include "sdk/common/error.h"

namespace kubeconfig {

// Each member is named after the library function it holds.
// NOLINTBEGIN(readability-identifier-naming)
struct ZipLibrary {
    decltype(&::zip_open) open;
    decltype(&::zip_discard) discard;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_stat_init) stat_init;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_file_get_external_attributes) file_get_external_attributes;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_get_error) get_error;
    decltype(&::zip_file_get_error) file_get_error;
    decltype(&::zip_error_init_with_code) error_init_with_code;
    decltype(&::zip_error_strerror) error_strerror;
    decltype(&::zip_error_fini) error_fini;
};
// NOLINTEND(readability-identifier-naming)

// Loads libzip once per process; later calls return the same table. The
// error names the library and the loader's reason.
Result<const ZipLibrary*> LoadZipLibrary();

}  // namespace kubeconfig
