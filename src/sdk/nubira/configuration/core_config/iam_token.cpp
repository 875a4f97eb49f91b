#include "sdk/nubira/configuration/core_config/iam_token.h"

#include "sdk/common/encoding/jwt.h"

namespace core_config {

namespace {

IAMTokenInfo decodeIAMToken(const std::string& token) {
    const auto payload = encoding::StoredTokenPayload(token);
    if (!payload) return {};
    IAMTokenInfo info;
    // A wrong-typed member empties everything, even what did decode.
    if (!json::Decode(*payload, info)) return {};
    return info;
}

}  // namespace

IAMTokenInfo NewIAMTokenInfo(const std::string& token) { return decodeIAMToken(token); }

}  // namespace core_config
