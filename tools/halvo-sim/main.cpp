// halvo-sim: a loopback stand-in for the Halvo service and the platform
// endpoints the plug-in talks to. See `halvo-sim --help`.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <pthread.h>
#include <unistd.h>
#include <thread>

#include "certificate.h"
#include "kube_api.h"
#include "options.h"
#include "sample_data.h"
#include "server.h"

namespace {

bool writePortFile(const std::string& path, int port) {
    // Written aside and renamed, so a reader never sees a partial number.
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << "\n";
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

std::expected<std::string, std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    auto options = sim::ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "halvo-sim: " + options.error() + "\n" << sim::Usage;
        return 2;
    }
    if (options->help) {
        std::cout << sim::Usage;
        return 0;
    }

    // Signals are taken by one thread that stops the server; a peer that
    // goes away mid-answer must not end the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    sim::FaultTable faults;
    if (!options->faultsFile.empty()) {
        auto text = readFile(options->faultsFile);
        auto parsed = text ? sim::ParseFaults(*text) : std::unexpected(text.error());
        if (!parsed) {
            std::cerr << "halvo-sim: " + options->faultsFile + ": " + parsed.error() + "\n";
            return 2;
        }
        faults.Add(std::move(*parsed));
    }
    sim::Store store(faults);
    sim::CertificateAuthority clusterAuthority("halvo-sim cluster CA");
    sim::TokenService tokens(options->tokens);
    sim::RequestLog log(options->requestLogLimit);
    sim::PluginRepository repository(options->pluginVersions);
    sim::Controls controls{faults, log, repository, tokens, store};

    // The clusters' API server is bound first: the clusters made at start
    // already get its address.
    std::optional<sim::KubeAPI> kubeAPI;
    std::unique_ptr<sim::SimServer> kubeServer;
    std::string kubeURL;
    if (options->kubeAPI) {
        sim::ServerSettings settings = options->server;
        settings.certFile = settings.keyFile = "";  // those are the main port's
        settings.identity = clusterAuthority.IssueLoopbackServerCertificate();
        kubeServer = std::make_unique<sim::SimServer>(
            settings, [&](const sim::Incoming& request) { return kubeAPI->Handle(request); }, controls);
        auto port = kubeServer->Bind(options->kubeAPIPort);
        if (!port) {
            std::cerr << "halvo-sim: " + port.error() + "\n";
            return 1;
        }
        std::string address = "127.0.0.1:" + std::to_string(*port);
        kubeURL = "https://" + address;
        std::string version;
        store.Change([&](sim::State& state) {
            state.masterURL = kubeURL;
            version = state.kubeVersion;
        });
        kubeAPI.emplace(tokens, address, version);
    }
    store.Change([&](sim::State& state) {
        state.provisionSeconds = options->provisionSeconds;
        sim::AddSampleInfrastructure(state);
        sim::AddSampleClusters(state, options->clusters, options->workers);
    });
    std::string scheme = options->server.certFile.empty() ? "http" : "https";
    sim::HalvoAPI api(store, tokens, scheme, clusterAuthority.Pem());
    sim::SimServer server(options->server, api, controls);

    auto port = server.Bind(options->port);
    if (!port) {
        std::cerr << "halvo-sim: " + port.error() + "\n";
        return 1;
    }
    if (!options->portFile.empty() && !writePortFile(options->portFile, *port)) {
        std::cerr << "halvo-sim: cannot write " + options->portFile + "\n";
        return 1;
    }
    std::cout << "listening on " + scheme + "://127.0.0.1:" + std::to_string(*port) << std::endl;
    if (kubeServer) std::cout << "Kubernetes API listening on " + kubeURL << std::endl;

    std::thread kubeRunner;
    if (kubeServer) kubeRunner = std::thread([&] { kubeServer->Run(); });
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        if (kubeServer) kubeServer->Stop();
        server.Stop();
    });
    server.Run();
    // The servers must outlive the stopper's calls; when the main server
    // ended on its own, the signal releases the stopper.
    kill(getpid(), SIGTERM);
    stopper.join();
    if (kubeRunner.joinable()) kubeRunner.join();
    return 0;
}
