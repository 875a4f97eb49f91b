#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <streambuf>

#include "plugin/session/halvo.h"

#include "halvo-api/error_response.h"
#include "plugin/kubeconfig/kubeconfig_download.h"
#include "sdk/common/platform/files.h"
#include "sdk/common/platform/paths.h"
#include "sdk/nubira/trace/logger.h"

namespace session {

namespace {

// A cluster configuration's archive is a few KB: one far larger is no
// configuration, and one that never ends must not fill the disk.
constexpr std::size_t MaxArchiveSize = std::size_t{64} << 20;
// An error answer is shown, so only its start is kept.
constexpr std::size_t MaxErrorAnswer = std::size_t{1} << 20;

// Passes bytes on to a file up to a limit; past it, writes fail, which ends
// the transfer.
class LimitedFile : public std::streambuf {
public:
    LimitedFile(std::streambuf* file, std::size_t limit) : file_(file), limit_(limit) {}
    bool Exceeded() const { return exceeded_; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        const auto count = static_cast<std::size_t>(size);
        if (count > limit_ - written_) {
            exceeded_ = true;
            return 0;
        }
        written_ += count;
        return file_->sputn(data, size);
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::streambuf* file_;
    std::size_t limit_;
    std::size_t written_ = 0;
    bool exceeded_ = false;
};

}  // namespace

Result<std::string> HalvoEndpoint::StoreKubeConfig(std::string_view cluster, const std::string& baseDir) {
    return kubeconfig::StoreKubeConfig(cluster, baseDir, [this](const std::string& path, const std::string& file) {
        return DownloadBinary(path, file);
    });
}

Status HalvoEndpoint::DownloadBinary(const std::string& path, const std::string& file) {
    // The service refuses expired tokens: renew them first, as for every
    // other request.
    if (Status renewed = login_->RenewExpiredTokens(); !renewed) return renewed;

    bool created = false;
    const auto failed = [&](Error error) -> Status {
        trace::Logger().Println(error.message);
        if (created) platform::RemoveFile(file);
        return std::unexpected(std::move(error));
    };

    // The archive holds the cluster's credentials, so only its owner may
    // read it; a file already there is never overwritten.
    if (auto made = platform::CreateNewFile(file, platform::OwnerOnlyFileMode); !made) {
        return failed(Error(made.error().message));
    }
    created = true;
    std::ofstream out(platform::ToPath(file), std::ios::binary | std::ios::trunc);
    if (!out) return failed(Error("open " + file + ": " + std::strerror(errno)));

    rest::HttpRequest request;
    request.Method = "GET";
    request.URL = BaseURL + path;
    for (const auto& [name, value] : login_->TokenHeaders()) request.Header.Set(name, std::string(value));
    request.Header.Set("X-Auth-Resource-Account", AccountID);
    request.Header.Set("X-Auth-Resource-Org", OrgID);
    request.Header.Set("X-Auth-Resource-Space", SpaceID);
    trace::Logger().Println("Downloading binary from " + path + " to " + file);

    LimitedFile limited(out.rdbuf(), MaxArchiveSize);
    std::ostream archive(&limited);
    const Result<rest::HttpResponse> response = runtime_.httpClient(rest::Purpose::Other)->Do(request, [&archive](const rest::HttpResponse& head) {
        return head.StatusCode >= 300 ? rest::BodyTarget::Collect(MaxErrorAnswer) : rest::BodyTarget::Stream(archive);
    });
    if (!response) return failed(response.error());
    if (limited.Exceeded()) {
        return failed(Error("The configuration archive is larger than " + std::to_string(MaxArchiveSize >> 20) +
                            " MB, the limit for a cluster configuration"));
    }
    if (response->StatusCode >= 300) {
        // A body that reads as the service's error record is shown as one.
        api::ErrorResponse record;
        Error refused = response->BodyError ? Error("Unable to download config. Error reading response")
                        : json::Decode(response->Body, record) ? api::ServiceError(std::move(record), response->Body)
                                                               : Error(response->Body);
        refused.status = response->StatusCode;
        return failed(std::move(refused));
    }
    if (response->BodyError) return failed(*response->BodyError);
    out.close();
    if (!out) return failed(Error("write " + file + ": " + std::strerror(errno)));
    return {};
}

}  // namespace session
