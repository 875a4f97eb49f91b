#include "sdk/nubira/authentication/token_request.h"

#include "sdk/common/encoding/base64.h"

namespace authentication {

std::string BasicAuthorization(std::string_view client, std::string_view secret) {
    std::string credentials(client);
    credentials += ':';
    credentials += secret;
    return "Basic " + encoding::Base64Encode(credentials);
}

}  // namespace authentication
