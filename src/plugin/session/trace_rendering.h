#pragma once

#include <string>
#include <string_view>

#include "sdk/common/rest/http_client.h"
#include "sdk/common/rest/request.h"

namespace session {

// Stands in for a secret in the trace; it reveals nothing of the value.
inline constexpr std::string_view PrivateDataMask = "[PRIVATE DATA HIDDEN]";

// One-line forms of a request and a response for the trace, with the values
// of credential headers replaced by the mask.
std::string RenderRequest(const rest::Request& request, std::string_view body);
std::string RenderResponse(const rest::HttpResponse& response);

}  // namespace session
