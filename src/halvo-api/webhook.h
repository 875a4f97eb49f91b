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
    return json::fields(json::field("clusterID", &ClusterWebhook::ClusterID, json::NotOnWire),
                        json::field("type", &ClusterWebhook::Type), json::field("url", &ClusterWebhook::URL, json::Secret),
                        json::field("level", &ClusterWebhook::Level));
}

}  // namespace api
