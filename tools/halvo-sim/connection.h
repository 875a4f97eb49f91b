#pragma once

namespace sim {

// Shuts down the server's socket of the TCP connection between the two local
// ports, so that the client sees the connection close. The HTTP library
// gives handlers no access to their socket; the ports identify it.
bool ShutDownConnection(int serverPort, int clientPort);

}  // namespace sim
