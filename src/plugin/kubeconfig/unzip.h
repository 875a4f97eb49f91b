#pragma once

#include <cstddef>
#include <string>

#include "sdk/common/error.h"

namespace kubeconfig {

// The most an archive may unpack to. Sizes are counted as the bytes are
// written (what an archive declares may be false): a cluster configuration
// is a few KB, and an archive that unpacks to gigabytes from a few hundred
// KB must not fill the disk. A configuration is a folder holding a handful
// of files; an archive of tens of thousands of empty folders, or of folders
// nested hundreds deep, costs the disk and every later cleanup far more
// than its size suggests, so the entries and the depth of their names are
// limited too, and checked before anything is written. So is the length of
// a name: below the plug-in's folder a long one passes the path length that
// Windows can remove again, and a configuration's names are short.
struct UnzipLimits {
    std::size_t entry = std::size_t{16} << 20;
    std::size_t total = std::size_t{64} << 20;
    std::size_t entries = 1000;
    std::size_t depth = 16;  // parts of an entry's name: "kubeConfig-1/kube.yml" has 2
    std::size_t nameLength = 160;  // bytes of an entry's name, once ".." is resolved
};

// Extracts a zip archive below destination, entries in archive order.
// Permission bits are limited to read, write and execute for owner, group
// and others, and directories stay enterable by their owner. Entries that
// would land outside destination are refused; symbolic links are written as
// regular files holding the link text. The first failing entry ends the
// extraction; what was extracted before it stays, except the file of an
// entry that went past the size limits, which is removed. An archive with
// more entries, or deeper or longer names, than the limits allow is refused before
// anything (the destination included) is created.
Status unzip(const std::string& archive, const std::string& destination, UnzipLimits limits = {});

}  // namespace kubeconfig
