// The token decoders over arbitrary token text: the service's claims either
// decode or yield an error text, a decoded token's validity check is defined
// for every claim value, and the readers of stored host tokens (IAM account,
// Cloud Foundry user) never fail.
#include <cstdint>
#include <limits>

#include "check.h"
#include "halvo-api/token.h"
#include "sdk/nubira/configuration/core_config/iam_token.h"
#include "sdk/common/encoding/jwt.h"
#include "sdk/nubira/configuration/core_config/user_claims.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view token = fuzzText(data, size);

    const auto claims = api::parseJWTToken(token);
    if (!claims) FUZZ_CHECK(!claims.error().message.empty(), "a refused token says why");
    const auto uaa = api::ParseAndVerifySignature(token);
    FUZZ_CHECK(claims.has_value() == uaa.has_value(), "both decoders accept the same tokens");
    if (claims) {
        for (const std::int64_t now : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0},
                                       std::int64_t{1700000000}, std::numeric_limits<std::int64_t>::max()}) {
            (void)api::Expired(*claims, now);
        }
        FUZZ_CHECK(claims->ExpiresAt == uaa->ExpiresAt && claims->Subject == uaa->Subject, "same standard claims");
    }

    const std::string stored(token);
    const core_config::IAMTokenInfo info = core_config::NewIAMTokenInfo(stored);
    const core_config::UserClaims user = core_config::DecodeUserClaims(stored);
    if (!encoding::StoredTokenPayload(stored)) {
        FUZZ_CHECK(info.Accounts.AccountID.empty() && info.Accounts.IMSAccountID.empty(), "no payload, no account");
        FUZZ_CHECK(user.Username.empty() && user.Email.empty() && user.UserGUID.empty(), "no payload, no user");
    }
    return 0;
}
