#pragma once

#include "sdk/common/rest/http_client.h"
#include "sdk/common/time/clock.h"

// What a command's requests and waits go through: the real network and time
// in the program, stand-ins in tests.
struct Runtime {
    rest::ClientFactory httpClient = rest::SystemClientFor;
    timing::Clock now = timing::SystemNow;
    timing::Sleeper sleep = timing::SystemSleep;
};
