/*
 * Finds an embedded file by its path and returns its decompressed bytes. Asset turns backslashes
 * into slashes, searches the table and hands the match to Gunzip, which runs a new Inflater for
 * each call. Failures come back as Result errors, and Asset puts the file's name in front of the
 * decompression error.
 */
#include "plugin/i18n/asset.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "sdk/common/json/writer.h"

namespace i18n {

namespace {

// The size the gzip trailer records (modulo 2^32), used only to size the buffer.
std::size_t recordedSize(std::span<const unsigned char> gzipped) {
    // A gzip member has at least a 10-byte header and an 8-byte trailer. Shorter input has no size
    // to read, and Run then starts with its minimum buffer.
    if (gzipped.size() < 18) return 0;
    const unsigned char* t = gzipped.data() + gzipped.size() - 4;
    // The size is little-endian: bytes 00 10 00 00 give 4096. The top byte is widened to unsigned
    // first, since shifting an int by 24 could reach the sign bit.
    std::uint32_t size = t[0] | (t[1] << 8) | (t[2] << 16) | (std::uint32_t{t[3]} << 24);
    // Capped at 16 MiB, so a damaged trailer can't demand a huge buffer; larger output still fits
    // because Run grows it.
    return std::min<std::size_t>(size, 1 << 24);
}

// Owns one zlib stream for one Run, which does not reset it. Copying is deleted because two copies
// would both end the same stream.
class Inflater {
public:
    Inflater() { ok_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK; }  // 16: gzip header only
    ~Inflater() {
        if (ok_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    Result<std::string> Run(std::span<const unsigned char> input) {
        if (!ok_) return Fail("gzip: cannot start decompression");
        // Never zero, because the loop grows the buffer by doubling.
        std::string out(std::max<std::size_t>(recordedSize(input), 256), '\0');
        stream_.next_in = const_cast<Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        std::size_t produced = 0;
        for (;;) {
            // If the recorded size is too small, the buffer grows, say 256, 512, 1024. The output
            // pointer is set again on each pass because resize may move the string.
            if (produced == out.size()) out.resize(out.size() * 2);
            stream_.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            stream_.avail_out = static_cast<uInt>(out.size() - produced);
            int status = inflate(&stream_, Z_NO_FLUSH);
            produced = out.size() - stream_.avail_out;
            if (status == Z_STREAM_END) break;
            if (status == Z_OK) continue;
            // There is always output room here, so a stall means the input ended early.
            if (status == Z_BUF_ERROR) return Fail("unexpected EOF");
            if (status == Z_MEM_ERROR) return Fail("gzip: out of memory");
            return Fail(std::string("gzip: ") + (stream_.msg ? stream_.msg : "invalid data"));
        }
        out.resize(produced);
        return out;
    }

private:
    // Zeroed so that zlib sees null allocator pointers and uses its own.
    z_stream stream_{};
    bool ok_ = false;
};

}  // namespace

Result<std::string> Gunzip(std::span<const unsigned char> gzipped) {
    if (gzipped.empty()) return Fail("EOF");
    return Inflater().Run(gzipped);
}

Result<std::string> Asset(std::string_view path, std::span<const EmbeddedFile> files) {
    std::string name(path);
    std::replace(name.begin(), name.end(), '\\', '/');
    auto found = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.path == name; });
    if (found == files.end()) return Fail("Asset " + name + " not found");
    Result<std::string> bytes = Gunzip(found->gzipped);
    if (!bytes) {
        // The path in double quotes with backslash escapes, as a JSON string.
        std::string message = "Asset " + name + " can't read by error: Read ";
        json::AppendEscaped(message, name);
        return Fail(message + ": " + bytes.error().message);
    }
    return bytes;
}

Result<std::string> Asset(std::string_view path) { return Asset(path, EmbeddedFiles()); }

}  // namespace i18n
