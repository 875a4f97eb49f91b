// The token decoders over arbitrary token text: a token either decodes or
// yields an error text, and a decoded token's validity check is defined for
// every claim value.
#include <cstdint>
#include <limits>

#include "check.h"
#include "halvo-api/token.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view token = fuzzText(data, size);

    const auto claims = api::parseJWTToken(token);
    if (!claims) FUZZ_CHECK(!claims.error().text().empty(), "a refused token says why");
    const auto uaa = api::ParseAndVerifySignature(token);
    FUZZ_CHECK(claims.has_value() == uaa.has_value(), "both decoders accept the same tokens");
    if (claims) {
        for (const std::int64_t now : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0},
                                       std::int64_t{1700000000}, std::numeric_limits<std::int64_t>::max()}) {
            (void)api::Expired(*claims, now);
        }
        FUZZ_CHECK(claims->ExpiresAt == uaa->ExpiresAt && claims->Subject == uaa->Subject, "same standard claims");
    }
    return 0;
}
