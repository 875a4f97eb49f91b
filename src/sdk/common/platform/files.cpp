/*
 * Passes an open handle between OutputFile objects, leaving the source closed; destruction and
 * move assignment drop close errors, so call Close first to see them.
 */
#include "sdk/common/platform/files.h"

#include <utility>

namespace platform {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, ClosedHandle)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        (void)Close();
        handle_ = std::exchange(other.handle_, ClosedHandle);
        path_ = std::move(other.path_);
    }
    return *this;
}

OutputFile::~OutputFile() { (void)Close(); }

}  // namespace platform
