// halvo-sim: a loopback stand-in for the Halvo service and the platform
// endpoints the plug-in talks to. See `halvo-sim --help`.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <pthread.h>
#include <unistd.h>
#include <thread>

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
    auto options = sim::parseOptions(argc, argv);
    if (!options) {
        std::cerr << "halvo-sim: " + options.error() + "\n" << sim::usage;
        return 2;
    }
    if (options->help) {
        std::cout << sim::usage;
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
        auto parsed = text ? sim::parseFaults(*text) : std::unexpected(text.error());
        if (!parsed) {
            std::cerr << "halvo-sim: " + options->faultsFile + ": " + parsed.error() + "\n";
            return 2;
        }
        faults.add(std::move(*parsed));
    }
    sim::Store store;
    store.change([&](sim::State& state) {
        sim::addSampleInfrastructure(state);
        sim::addSampleClusters(state, options->clusters, options->workers);
    });
    sim::TokenService tokens(options->tokens);
    sim::RequestLog log(options->requestLogLimit);
    sim::PluginRepository repository(options->pluginVersions);
    std::string scheme = options->server.certFile.empty() ? "http" : "https";
    sim::HalvoAPI api(store, tokens, scheme);
    sim::SimServer server(options->server, api, sim::Controls{faults, log, repository, tokens, store});

    auto port = server.bind(options->port);
    if (!port) {
        std::cerr << "halvo-sim: " + port.error() + "\n";
        return 1;
    }
    if (!options->portFile.empty() && !writePortFile(options->portFile, *port)) {
        std::cerr << "halvo-sim: cannot write " + options->portFile + "\n";
        return 1;
    }
    std::cout << "listening on " + scheme + "://127.0.0.1:" + std::to_string(*port) << std::endl;

    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.run();
    // The server must outlive the stopper's call; when the server ended on
    // its own, the signal releases the stopper.
    kill(getpid(), SIGTERM);
    stopper.join();
    return 0;
}
