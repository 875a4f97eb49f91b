// Base64 and base64url: decoding arbitrary text never fails badly, encoding
// always reads back, and what decodes encodes to text that decodes the same.
#include "check.h"
#include "sdk/common/encoding/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view input = fuzzText(data, size);

    FUZZ_CHECK(encoding::Base64Decode(encoding::Base64Encode(input)) == std::string(input), "standard round trip");
    FUZZ_CHECK(encoding::Base64URLDecode(encoding::Base64URLEncode(input)) == std::string(input), "url round trip");

    if (const auto bytes = encoding::Base64Decode(input)) {
        FUZZ_CHECK(encoding::Base64Decode(encoding::Base64Encode(*bytes)) == bytes, "standard decode is stable");
        FUZZ_CHECK(bytes->size() <= input.size(), "standard decode grows");
    }
    if (const auto bytes = encoding::Base64URLDecode(input)) {
        FUZZ_CHECK(encoding::Base64URLDecode(encoding::Base64URLEncode(*bytes)) == bytes, "url decode is stable");
        FUZZ_CHECK(bytes->size() <= input.size(), "url decode grows");
    }
    return 0;
}
