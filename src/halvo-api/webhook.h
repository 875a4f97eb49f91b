#pragma once

#include <string>

#include "sdk/common/json/record.h"

namespace api {

// A notification webhook. The cluster travels in the request path. The URL
// is a credential (whoever knows a Slack webhook URL can post to it).
struct ClusterWebhook {
    std::string ClusterID;
    std::string Type;
    std::string URL;
    std::string Level;
};

constexpr auto JSONFields(const ClusterWebhook*) {
    return json::Fields(json::Field("clusterID", &ClusterWebhook::ClusterID, json::NotOnWire),
                        json::Field("type", &ClusterWebhook::Type), json::Field("url", &ClusterWebhook::URL, json::Secret),
                        json::Field("level", &ClusterWebhook::Level));
}

}  // namespace api
