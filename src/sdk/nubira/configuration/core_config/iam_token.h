#pragma once

#include <string>

#include "sdk/common/json/record.h"

namespace core_config {

struct AccountsInfo {
    std::string AccountID;
    std::string IMSAccountID;
};
constexpr auto JSONFields(const AccountsInfo*) {
    return json::Fields(json::Field("bss", &AccountsInfo::AccountID), json::Field("ims", &AccountsInfo::IMSAccountID));
}

// The account claims of an IAM access token.
struct IAMTokenInfo {
    AccountsInfo Accounts;
};
constexpr auto JSONFields(const IAMTokenInfo*) { return json::Fields(json::Field("account", &IAMTokenInfo::Accounts)); }

// Reads the claims of a stored token ("Bearer " and a JWT) without verifying
// it. Never fails: an unreadable token gives empty identifiers.
IAMTokenInfo NewIAMTokenInfo(const std::string& token);

}  // namespace core_config
