/*
 * Fetches a cluster's configuration archive over HTTP into a new file. StoreKubeConfig passes
 * DownloadBinary as a callback to the function that unpacks the archive, so that function needs no
 * knowledge of requests or tokens. Once DownloadBinary has created its file, each failure removes
 * it again.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "plugin/resources/halvo.h"
#include "plugin/resources/kube_config.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/paths.h"
#include "sdk/nubira/trace/logger.h"

namespace resources {

Result<std::string> HalvoEndpoint::StoreKubeConfig(std::string_view cluster, const std::string& baseDir) {
    // The qualifier is needed: the bare name would find this member function instead of the free
    // one.
    return resources::StoreKubeConfig(cluster, baseDir, [this](const std::string& path, const std::string& file) {
        return DownloadBinary(path, file);
    });
}

Status HalvoEndpoint::DownloadBinary(const std::string& path, const std::string& file) {
    // The service refuses expired tokens: renew them first, as for every
    // other request.
    if (Status renewed = renewExpiredTokens(); !renewed) return renewed;

    bool created = false;
    // Logs the error, cleans up and passes the error on. It sees created by reference, so a file
    // that was there before this call is kept.
    const auto failed = [&](Error error) -> Status {
        trace::Logger().Println(error.message);
        if (created) platform::removeFile(file);
        return std::unexpected(std::move(error));
    };

    // The archive holds the cluster's credentials, so only its owner may
    // read it; a file already there is never overwritten.
    if (auto made = platform::createNewFile(file, platform::ownerOnlyFileMode); !made) {
        return failed(Error(made.error().message));
    }
    // Set only after the creation succeeded; set earlier, a refused creation would delete someone
    // else's file.
    created = true;
    std::ofstream out(platform::toPath(file), std::ios::binary | std::ios::trunc);
    if (!out) return failed(Error("open " + file + ": " + std::strerror(errno)));

    rest::HttpRequest request;
    request.Method = "GET";
    request.URL = BaseURL + path;
    request.Header.Set("Authorization", AccessToken);
    request.Header.Set("X-Auth-UAA-Token", UAAToken);
    request.Header.Set("X-Auth-Refresh-Token", RefreshToken);
    request.Header.Set("X-Auth-Resource-Account", AccountID);
    request.Header.Set("X-Auth-Resource-Org", OrgID);
    request.Header.Set("X-Auth-Resource-Space", SpaceID);
    trace::Logger().Println("Downloading binary from " + path + " to " + file);

    // The target is chosen from the status before the body arrives. A 200 streams into the file,
    // while a 404 is collected in memory so that its text can become the error message.
    const Result<rest::HttpResponse> response = NewDownloadClient()->Do(request, [&out](const rest::HttpResponse& head) {
        return head.StatusCode >= 300 ? rest::BodyTarget::Collect() : rest::BodyTarget::Stream(out);
    });
    if (!response) return failed(response.error());
    if (response->StatusCode >= 300) {
        if (response->BodyError) return failed(Error("Unable to download config. Error reading response"));
        return failed(Error(response->Body));
    }
    if (response->BodyError) return failed(*response->BodyError);
    // Closing writes out what is still buffered, so a full disk may show up only now. The stream
    // has to be checked after this, not before.
    out.close();
    if (!out) return failed(Error("write " + file + ": " + std::strerror(errno)));
    return {};
}

}  // namespace resources
