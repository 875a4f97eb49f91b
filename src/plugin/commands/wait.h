#pragma once

// Waiting until what a command changed has settled: polls the cluster and
// its workers, shows progress on standard error and ends with the outcome.

#include <chrono>
#include <string>
#include <vector>

#include "plugin/commands/cli/context.h"
#include "plugin/commands/cli/flag.h"
#include "plugin/session/halvo.h"
#include "sdk/nubira/terminal/ui.h"

namespace commands {

struct Services;

inline constexpr cli::Flag WaitFlag = cli::SwitchFlag("wait", "Wait until the change has settled");
inline constexpr cli::Flag TimeoutFlag =
    cli::ValueFlag("timeout", "How long to wait at most, such as 90s, 45m or 1h30m (default 60m)");
inline constexpr cli::Flag WaitJSONFlag =
    cli::SwitchFlag("json", "With --wait, print the cluster as JSON once it has settled");

// Exit status of a wait that ran out of time.
inline constexpr int WaitTimedOutStatus = 4;

enum class WaitGoal {
    Ready,         // the cluster normal, every worker normal and Ready
    Deleted,       // the cluster gone: its GET answers 404
    WorkersReady,  // the named workers normal and Ready again
    WorkersGone,   // the named workers no longer listed
};

struct WaitRequest {
    std::string cluster;  // name or ID
    WaitGoal goal = WaitGoal::Ready;
    std::vector<std::string> workers;  // for the worker goals
};

// The wait flags of a command that changes a cluster, read before it sends
// anything: whether to wait, for how long, and whether to print the cluster
// as JSON at the end. --timeout and --json need --wait.
struct WaitOptions {
    bool wait = false;
    std::chrono::milliseconds timeout{std::chrono::minutes(60)};
    bool json = false;
};
WaitOptions ReadWaitOptions(cli::Context& c, terminal::UI& ui);

// The timeout of --timeout, or the default; a value that is not a duration
// fails the command.
std::chrono::milliseconds ReadTimeout(cli::Context& c, terminal::UI& ui);

// Polls until the request's goal is reached, then says so (or, with json,
// prints the cluster record alone on standard output). A cluster or worker
// in a failed state ends the command with status 1, running out of time with
// WaitTimedOutStatus, Ctrl-C with status 2; failed polls are tried again
// while time is left, except a missing cluster, which ends the wait (and is
// the goal of Deleted).
void WaitUntilSettled(Services& services, session::HalvoEndpoint& endpoint, const WaitRequest& request,
                      std::chrono::milliseconds timeout, bool json);

}  // namespace commands
