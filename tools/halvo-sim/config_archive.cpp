/*
 * Builds zip archives in memory with libzip, without temporary files. BuildConfigArchive chooses
 * the entry names and has kubeConfigYAML render the configuration; BuildArchive writes a list of
 * entries into a buffer source, and contentsOf reads the finished bytes back as a string. Failures
 * come back as texts in std::expected.
 */
#include "config_archive.h"

#include <zip.h>

#include <memory>
#include <vector>

#include "provisioning.h"

namespace sim {

namespace {

std::string kubeConfigYAML(const Cluster& cluster, const std::string& caFile, const std::string& userName,
                           const std::string& token) {
    // One name serves the cluster entry, the context and current-context; they refer to each other
    // by it and must stay equal.
    std::string name = FileSafe(cluster.name);
    // The user name is quoted in the YAML below, so that characters such as ": " or " #" in it are
    // not read as syntax.
    std::string user = userName.empty() ? "admin" : userName;
    return "apiVersion: v1\n"
           "kind: Config\n"
           "clusters:\n"
           "- name: " + name + "\n"
           "  cluster:\n"
           "    certificate-authority: " + caFile + "\n"
           "    server: " + cluster.serverURL + "\n"
           "contexts:\n"
           "- name: " + name + "\n"
           "  context:\n"
           "    cluster: " + name + "\n"
           "    namespace: default\n"
           "    user: \"" + user + "\"\n"
           "current-context: " + name + "\n"
           "preferences: {}\n"
           "users:\n"
           "- name: \"" + user + "\"\n"
           "  user:\n"
           "    token: " + token + "\n";
}

struct ArchiveCloser {
    // Runs when BuildArchive returns early: it drops the archive without writing it.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Reads back what libzip wrote into the in-memory source.
std::expected<std::string, std::string> contentsOf(zip_source_t* source) {
    zip_stat_t stat;
    if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0)
        return std::unexpected("cannot read the archive back");
    std::string bytes(stat.size, '\0');
    // A short read counts as a failure, so a truncated archive is not handed out.
    zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (read != static_cast<zip_int64_t>(stat.size)) return std::unexpected("cannot read the archive back");
    return bytes;
}

}  // namespace

std::expected<std::string, std::string> BuildArchive(const std::vector<ArchiveEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) return std::unexpected("cannot create the archive");
    // Closing or discarding the archive gives up its reference to the source. This second
    // reference keeps the written bytes readable for contentsOf afterwards.
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, zip_source_free);
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(buffer, ZIP_TRUNCATE, &error));
    if (!archive) return std::unexpected("cannot create the archive");

    // libzip does not copy the contents; it reads them in zip_close. The entries must stay alive
    // and unchanged until then.
    for (const ArchiveEntry& entry : entries) {
        const bool directory = entry.name.ends_with('/');
        zip_int64_t index = -1;
        if (directory) {
            index = zip_dir_add(archive.get(), entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else if (zip_source_t* data = zip_source_buffer(archive.get(), entry.content.data(), entry.content.size(), 0)) {
            index = zip_file_add(archive.get(), entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
            // zip_file_add takes over the source only when it succeeds, so after a failure it is
            // still ours to free.
            if (index < 0) zip_source_free(data);
        }
        if (index < 0) return std::unexpected("cannot add " + entry.name + " to the archive");
        // The Unix file type and permissions go into the upper 16 bits of the attributes: a
        // directory with 0755 gives 040755, stored as 0x41ED0000, and a file with 0600 gives
        // 0100600, stored as 0x81800000.
        const unsigned type = directory ? 040000u : 0100000u;
        zip_file_set_external_attributes(archive.get(), index, 0, ZIP_OPSYS_UNIX, (type | (entry.mode & 07777)) << 16);
    }
    if (zip_close(archive.get()) != 0) return std::unexpected("cannot write the archive");
    // A successful zip_close has already freed the archive, so the deleter must not discard it
    // again. After a failed one the archive still exists and the deleter does run.
    archive.release();
    return contentsOf(buffer);
}

std::expected<std::string, std::string> BuildConfigArchive(const Cluster& cluster, const std::string& caPEM,
                                                           const std::string& userName, const std::string& token) {
    std::string base = FileSafe(cluster.dataCenter) + "-" + FileSafe(cluster.name);
    std::string directory = "kubeConfig-" + cluster.id + "/";
    // The configuration names this file without a directory. kubectl looks for such a path next to
    // the configuration file, so both entries have to share one directory.
    std::string caFile = "ca-" + base + ".pem";
    return BuildArchive({
        {directory, "", 0755},
        // The configuration holds a credential.
        {directory + "kube-config-" + base + ".yml", kubeConfigYAML(cluster, caFile, userName, token), 0600},
        {directory + caFile, caPEM, 0644},
    });
}

}  // namespace sim
