/*
 * Waits until a cluster or its workers reach a goal, polling at growing intervals until the goal
 * is met, something fails or the time is up. WaitUntilSettled drives the loop: poll turns the
 * service's answers into a Snapshot, progressLine words it, and pauseShowingTime sleeps between
 * polls. The last good snapshot also supplies the text of a timeout. The interrupt handler shares
 * one fixed buffer with the loop, which must be filled before the handler is set. ReadTimeout and
 * ReadWaitOptions check the flags before a wait starts.
 */
#include "plugin/commands/wait.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "halvo-api/error_response.h"
#include "plugin/commands/services.h"
#include "plugin/commands/utils.h"
#include "sdk/common/encoding/control_characters.h"
#include "sdk/common/platform/interrupt.h"
#include "sdk/common/platform/terminal.h"
#include "sdk/common/time/duration.h"
#include "sdk/nubira/terminal/color.h"
#include "sdk/nubira/terminal/progress_line.h"
#include "sdk/nubira/trace/logger.h"
#include "sdk/plugin/abort.h"

namespace commands {

namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

constexpr milliseconds FirstInterval = 1s;
constexpr milliseconds LongestInterval = 15s;
// Far beyond any wait, and a deadline that the clock holds for centuries.
constexpr milliseconds LongestTimeout = std::chrono::hours(100'000);

// What one poll found.
struct Snapshot {
    // A snapshot that carries a failure is returned with settled still false, so the loop has to
    // look at failure as well. For the goals that count workers, ready and total feed the progress
    // line.
    bool settled = false;
    std::string state;  // the cluster's
    std::size_t ready = 0, total = 0;
    std::vector<std::string> pending;    // what is not there yet, for the timeout
    std::optional<std::string> failure;  // a failed state, with the service's message
};

// Matches "fail" anywhere in the state, in lower case: "deploy_failed" counts, "Failed" does not.
bool isFailed(const std::string& state) { return state.find("fail") != std::string::npos; }
bool isReady(const api::Worker& worker) { return worker.State == "normal" && worker.Status == "Ready"; }

// Retried while time is left: the service or the way to it is briefly
// unavailable.
bool isPassing(const Error& error) {
    // Errors of these two kinds are retried whatever their status. The others are judged by HTTP
    // status, and one not listed, such as 404 or 401, ends the wait at once.
    if (error.kind == ErrorKind::Transport || error.kind == ErrorKind::Timeout) return true;
    return error.status == 429 || error.status == 500 || error.status == 502 || error.status == 503 ||
           error.status == 504;
}

std::string shown(std::string_view text) { return encoding::EscapeControlCharacters(text); }

// A request that fails is returned as an error, which the loop may retry. A cluster or worker in a
// failed state is a good answer with failure set, which ends the wait.
Result<Snapshot> poll(session::HalvoEndpoint& endpoint, const WaitRequest& request) {
    Snapshot snapshot;
    Result<api::Cluster> cluster = endpoint.GetCluster(request.cluster);
    if (!cluster) {
        // A missing cluster is success when waiting for a deletion. For the other goals the 404
        // goes back as an error, and isPassing does not let it be retried.
        if (cluster.error().status == 404 && request.goal == WaitGoal::Deleted) {
            snapshot.settled = true;
            return snapshot;
        }
        return std::unexpected(cluster.error());
    }
    snapshot.state = cluster->State;
    // Tested before the goal is looked at, so a failed state also ends a wait for a deletion.
    if (isFailed(cluster->State)) {
        snapshot.failure = "The cluster " + shown(request.cluster) + " is " + shown(cluster->State);
        return snapshot;
    }
    // The cluster still answers, so it is not gone yet. Its workers do not matter for this goal,
    // which saves the second request.
    if (request.goal == WaitGoal::Deleted) {
        snapshot.pending.push_back("the cluster (" + shown(cluster->State) + ")");
        return snapshot;
    }

    Result<std::vector<api::Worker>> workers = endpoint.GetClusterWorkers(request.cluster);
    // An error here drops the whole snapshot, including the cluster state already read, so the
    // loop keeps the one from an earlier poll.
    if (!workers) return std::unexpected(workers.error());
    const auto named = [&request](const api::Worker& worker) {
        return std::ranges::find(request.workers, worker.ID) != request.workers.end();
    };
    for (const api::Worker& worker : *workers) {
        // Ready looks at every worker listed; the other goals look at those named in the request.
        const bool counted = request.goal == WaitGoal::Ready || named(worker);
        if (!counted) continue;
        // A failed worker that is being removed may still go away, so for WorkersGone it is left
        // to count as pending.
        if (isFailed(worker.State) && request.goal != WaitGoal::WorkersGone) {
            snapshot.failure = "The worker " + shown(worker.ID) + " is " + shown(worker.State) +
                               (worker.ErrorMessage.empty() ? "" : ": " + shown(worker.ErrorMessage));
            return snapshot;
        }
        // For this goal a named worker is pending for as long as it is listed, whatever its state.
        if (request.goal == WaitGoal::WorkersGone) {
            snapshot.pending.push_back(shown(worker.ID) + " (" + shown(worker.State) + ")");
        } else if (isReady(worker)) {
            ++snapshot.ready;
        } else {
            snapshot.pending.push_back(shown(worker.ID) + " (" + shown(worker.State) + ")");
        }
    }
    switch (request.goal) {
    case WaitGoal::Ready: {
        // A new cluster may list its workers only after a while.
        snapshot.total = std::max<std::size_t>(workers->size(), std::max<std::int64_t>(cluster->WorkerCount, 0));
        // With a WorkerCount of 3 and one worker listed, total is 3 and "2 workers not listed yet"
        // becomes pending, so a short list cannot settle the wait. A negative count is raised to 0
        // above, before the conversion to an unsigned type would turn it into a huge total.
        if (workers->size() < snapshot.total) {
            snapshot.pending.push_back(std::to_string(snapshot.total - workers->size()) + " workers not listed yet");
        }
        if (cluster->State != "normal") {
            // Put in front so that the timeout message names the cluster before its workers.
            snapshot.pending.insert(snapshot.pending.begin(), "the cluster (" + shown(cluster->State) + ")");
        }
        break;
    }
    case WaitGoal::WorkersReady:
        snapshot.total = request.workers.size();
        // A named worker missing from the list was not seen by the loop above. Without this check
        // the wait could settle while that worker is absent.
        for (const std::string& id : request.workers) {
            if (std::ranges::none_of(*workers, [&id](const api::Worker& w) { return w.ID == id; })) {
                snapshot.pending.push_back(shown(id) + " (not listed)");
            }
        }
        break;
    case WaitGoal::WorkersGone:
        snapshot.total = request.workers.size();
        // Here ready counts the workers that are gone: with three named and one still listed, it
        // is 2 and the line says 2/3 workers removed.
        snapshot.ready = snapshot.total - snapshot.pending.size();
        break;
    // A wait for a deletion has returned further up; the case is here so that the switch names
    // each goal.
    case WaitGoal::Deleted:
        break;
    }
    snapshot.settled = snapshot.pending.empty();
    return snapshot;
}

// For the goal Ready the line reads like "Waiting for c1: deploying, 1/3 workers ready". A
// deletion shows the state alone, as no workers are counted for it.
std::string progressLine(const WaitRequest& request, const Snapshot& snapshot) {
    std::string line = "Waiting for " + shown(request.cluster) + ": ";
    switch (request.goal) {
    case WaitGoal::Deleted:
        return line + shown(snapshot.state);
    case WaitGoal::Ready:
        line += shown(snapshot.state) + ", ";
        break;
    case WaitGoal::WorkersReady:
    case WaitGoal::WorkersGone:
        break;
    }
    return line + std::to_string(snapshot.ready) + "/" + std::to_string(snapshot.total) + " workers " +
           (request.goal == WaitGoal::WorkersGone ? "removed" : "ready");
}

// Sleeps for duration. While a progress line ticks (on a terminal), its
// elapsed time moves on at each whole second of the wait meanwhile;
// otherwise it is one sleep, as the pause is all that happens.
void pauseShowingTime(const Runtime& runtime, terminal::ProgressLine& progress,
                      std::chrono::system_clock::time_point start, milliseconds duration) {
    if (!progress.Ticks()) return runtime.sleep(duration);
    // Counted down by what was slept, not by the clock, so that a clock set
    // back cannot stretch the pause.
    for (milliseconds left = duration; left > milliseconds(0);) {
        const auto elapsed = std::chrono::duration_cast<milliseconds>(runtime.now() - start);
        // The first slice ends on a whole second of the wait. At 2.3 s elapsed, a pause of 2 s is
        // slept as 0.7 s, 1 s and 0.3 s. If the clock was set back before the start, the offset
        // counts as 0. As the offset stays below 1 s, each slice is longer than zero and the loop
        // moves on.
        const milliseconds intoSecond = elapsed > milliseconds(0) ? elapsed % 1s : milliseconds(0);
        const milliseconds slice = std::min(left, 1s - intoSecond);
        runtime.sleep(slice);
        left -= slice;
        progress.Tick(std::chrono::duration_cast<milliseconds>(runtime.now() - start));
    }
}

// The line an interrupt prints before the process ends; filled before the
// wait, written from the interrupt handler, which may not allocate.
char interruptedLine[256];

void sayInterrupted() { platform::WriteAll(platform::StderrFd, interruptedLine); }

// FAILED with the message, like FailWithError, but ending with the status
// that tells a script the wait ran out of time. The service's texts in the
// message are escaped where it is put together.
[[noreturn]] void failTimedOut(terminal::UI& ui, const std::string& message) {
    trace::Logger().Println("Failing with error: ", message);
    ui.Say(terminal::FailureColor("FAILED"));
    ui.Say(message + "\n");
    pluginsdk::AbortWithStatus(WaitTimedOutStatus);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

std::chrono::milliseconds ReadTimeout(cli::Context& c, terminal::UI& ui) {
    // Without the flag the default comes from WaitOptions, so it is set in one place.
    if (!c.Given(TimeoutFlag)) return WaitOptions{}.timeout;
    const std::string text = c.String(TimeoutFlag);
    const std::optional<milliseconds> timeout = timing::ParseDuration(text);
    // Text that does not parse, zero and negative durations all get the same message.
    if (!timeout || timeout->count() <= 0) {
        FailWithError("Invalid value \"" + shown(text) + "\" for --timeout: use a duration such as 90s, 45m or 1h30m", ui);
    }
    if (*timeout > LongestTimeout) {
        FailWithError("Invalid value \"" + shown(text) + "\" for --timeout: the longest wait is " +
                          timing::FormatDuration(LongestTimeout),
                      ui);
    }
    return *timeout;
}

WaitOptions ReadWaitOptions(cli::Context& c, terminal::UI& ui) {
    WaitOptions options;
    options.wait = c.Bool(WaitFlag);
    options.json = c.Bool(WaitJSONFlag);
    const bool timeoutGiven = c.Given(TimeoutFlag);
    // Tested before the timeout is parsed, so a malformed --timeout without --wait is told that
    // --wait is missing. When both flags are given, the message names --json.
    if (!options.wait && (options.json || timeoutGiven)) {
        FailWithError(std::string(options.json ? "--json" : "--timeout") + " is used only with --wait", ui);
    }
    options.timeout = ReadTimeout(c, ui);
    return options;
}

void WaitUntilSettled(Services& services, session::HalvoEndpoint& endpoint, const WaitRequest& request,
                      std::chrono::milliseconds timeout, bool json) {
    terminal::UI& ui = services.ui;
    const Runtime& runtime = services.runtime;
    const auto start = runtime.now();
    const auto deadline = start + timeout;

    // The buffer must be complete before the handler below is set, since the handler writes
    // whatever it holds. On a terminal the text starts with a line feed, to leave the progress
    // line first.
    std::snprintf(interruptedLine, sizeof interruptedLine, "%s",
                  (std::string(services.errIsTerminal ? "\n" : "") +
                   "Stopped waiting. The service goes on with the operation.\n")
                      .c_str());
    const platform::OnInterrupt onInterrupt = platform::OnInterrupt::Run(sayInterrupted);

    terminal::ProgressLine progress(services.err, services.errIsTerminal);
    milliseconds interval = FirstInterval;
    // Keeps the newest good snapshot. If later polls fail, a timeout can still name what was
    // pending; if none succeeded, it says that the service did not answer.
    Snapshot last;
    const auto timedOut = [&] {
        progress.Finish();
        const std::string pending =
            last.pending.empty() ? std::string("the service did not answer") : joined(last.pending);
        failTimedOut(ui, "Timed out after " + timing::FormatDuration(timeout) + " waiting for " + shown(request.cluster) +
                             ". Still pending: " + pending);
    };
    // A service that answers slowly, or not at all, must not hold a poll
    // past the end of the wait.
    endpoint.Deadline = deadline;
    for (;;) {
        Result<Snapshot> snapshot = poll(endpoint, request);
        // Read once after the poll, so that the time shown, the deadline test and the time left
        // agree.
        const auto now = runtime.now();
        const auto waited = std::chrono::duration_cast<milliseconds>(now - start);
        if (snapshot) {
            last = *snapshot;
            if (snapshot->failure) {
                progress.Finish();
                FailWithError(*snapshot->failure, ui);
            }
            // Tested before the deadline, so a poll that finds the goal reached counts even when
            // it ends after the time is up.
            if (snapshot->settled) break;
            progress.Show(progressLine(request, *snapshot), waited);
        } else if (!isPassing(snapshot.error())) {
            progress.Finish();
            FailWithError(snapshot.error(), ui);
        } else {
            // The last snapshot stays as it was, and the next try comes after the usual growing
            // pause.
            trace::Logger().Println("Polling failed, trying again: " + snapshot.error().message);
        }
        // Past this check the time left is more than zero. The pause is cut to it, so the wait
        // does not sleep beyond the deadline.
        if (now >= deadline) timedOut();
        const milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - now);
        pauseShowingTime(runtime, progress, start, std::min(interval, left));
        // The pauses grow 1, 2, 4, 8 and then stay at 15 seconds, as 16 is cut to the limit. With
        // a timeout of 10 s and instant answers, polls fall at 0, 1, 3 and 7 s, and the next pause
        // is cut from 8 s to 3.
        interval = std::min(interval * 2, LongestInterval);
        // Tested again after the pause so that no poll starts once the time is up.
        if (runtime.now() >= deadline) timedOut();
    }
    // The endpoint belongs to the caller. The deadline is taken off so that the request for the
    // JSON document below, and later ones by the caller, are not bound by a wait that is over.
    endpoint.Deadline.reset();
    progress.Finish();

    const std::string waited = timing::FormatDuration(std::chrono::duration_cast<milliseconds>(runtime.now() - start));
    // After a deletion there is no cluster left to fetch, so even with json set the command ends
    // with the sentence. For the other goals the cluster is fetched once more and the answer goes
    // to services.out.
    if (json && request.goal != WaitGoal::Deleted) {
        return PrintDocument(endpoint.Answer([&] { return endpoint.GetCluster(request.cluster); }, DocumentTo(services.out)),
                             services.out, ui);
    }
    const std::string name = terminal::EntityNameColor(shown(request.cluster));
    switch (request.goal) {
    case WaitGoal::Ready:
        // last is the settled snapshot here. Nothing was pending in it, so ready equals the total.
        return ui.Say("The cluster " + name + " is ready, with " + std::to_string(last.ready) + " workers (" + waited + ").");
    case WaitGoal::Deleted:
        return ui.Say("The cluster " + name + " was deleted (" + waited + ").");
    case WaitGoal::WorkersReady:
        return ui.Say("The workers are ready again (" + waited + ").");
    case WaitGoal::WorkersGone:
        return ui.Say("The workers were removed (" + waited + ").");
    }
}

}  // namespace commands
