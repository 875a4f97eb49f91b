#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sdk/common/error.h"

namespace i18n {

// A file carried inside the executable, gzip-compressed.
struct EmbeddedFile {
    std::string_view path;
    std::span<const unsigned char> gzipped;
};

// The files the build embeds from src/plugin/i18n/resources (generated source).
std::span<const EmbeddedFile> EmbeddedFiles();

// The decompressed bytes of the embedded file at path. Backslashes in path
// count as slashes, so a path built with the Windows separator is found too.
Result<std::string> Asset(std::string_view path);
Result<std::string> Asset(std::string_view path, std::span<const EmbeddedFile> files);

// Decompresses one gzip member; the error text describes what is wrong.
Result<std::string> Gunzip(std::span<const unsigned char> gzipped);

}  // namespace i18n
