/*
 * Walks the process's own open descriptors in /proc, which needs Linux, and shuts down the first
 * socket whose local and peer ports match.
 */
#include "connection.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>

namespace sim {

namespace {

int portOf(const sockaddr_storage& address) {
    // Ports are stored in network byte order; another address family gives -1, which no real port
    // equals.
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

bool connects(int fd, int serverPort, int clientPort) {
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    // These calls fail for files, pipes and listening sockets, which is how the scan passes over
    // them.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return false;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return false;
    return portOf(local) == serverPort && portOf(peer) == clientPort;
}

}  // namespace

bool ShutDownConnection(int serverPort, int clientPort) {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return false;
    bool found = false;
    while (dirent* entry = readdir(fds)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor of this directory scan
        // itself.
        if (end == entry->d_name || *end != '\0' || fd == dirfd(fds)) continue;
        if (connects(static_cast<int>(fd), serverPort, clientPort)) {
            // The descriptor is shut down but not closed, since its owner still closes it; a
            // number freed here could be reused by then.
            shutdown(static_cast<int>(fd), SHUT_RDWR);
            found = true;
            break;
        }
    }
    closedir(fds);
    return found;
}

}  // namespace sim
