#include "lifecycle.h"

#include <algorithm>
#include <utility>

#include "faults.h"

namespace sim {

namespace {

// What a record shows from `from` (a fraction of its way's time) on.
struct Phase {
    double from;
    const char* state;
    const char* status;  // workers only
};

// A way's phases in order and where it ends: a state and status, or, without
// an end state, the record is gone.
struct Way {
    Course course;
    const char* action;  // the worker action that starts it, if one does
    std::vector<Phase> phases;
    const char* endState;
    const char* endStatus;
};

const Way Ways[] = {
    {Course::Deploy, "", {{0, "deploying", ""}}, "normal", ""},
    {Course::Provision, "", {{0, "provisioning", "Provisioning"}, {0.5, "provisioned", "Provisioned"}}, "normal", "Ready"},
    {Course::Reload, "reload", {{0, "reloading", "Reloading"}}, "normal", "Ready"},
    {Course::OsReboot, "os_reboot", {{0, "rebooting", "Rebooting"}}, "normal", "Ready"},
    {Course::PowerCycle, "power_cycle", {{0, "rebooting", "Power cycling"}}, "normal", "Ready"},
    {Course::RemoveWorker, "", {{0, "deleting", "Deleting"}}, nullptr, nullptr},
    {Course::RemoveCluster, "", {{0, "deleting", ""}}, nullptr, nullptr},
};

// Where a worker's provisioning ends when a fault fails it.
const Phase ProvisionFailed = {1, "provision_failed", "Provision failed"};

const Way& wayOf(Course course) {
    return *std::find_if(std::begin(Ways), std::end(Ways), [&](const Way& way) { return way.course == course; });
}

const Way* wayOfAction(const std::string& action) {
    for (const Way& way : Ways)
        if (*way.action && action == way.action) return &way;
    return nullptr;
}

bool sameRecord(const Transition& t, const std::string& clusterID, const std::string& workerID) {
    return t.clusterID == clusterID && t.workerID == workerID;
}

// Whether the record is already on its way out, where nothing else takes it.
bool beingRemoved(const State& state, const std::string& clusterID, const std::string& workerID) {
    return std::ranges::any_of(state.transitions, [&](const Transition& t) {
        return sameRecord(t, clusterID, workerID) && !wayOf(t.course).endState;
    });
}

// Shows the phase; true when that changed anything.
bool show(Cluster& cluster, Worker* worker, const Phase& phase) {
    if (!worker) return std::exchange(cluster.state, phase.state) != phase.state;
    bool changed = std::exchange(worker->state, phase.state) != phase.state;
    return std::exchange(worker->status, phase.status) != phase.status || changed;
}

// Puts the record on the way, in place of the one it was on.
void start(State& state, Course course, Cluster& cluster, Worker* worker) {
    const std::string workerID = worker ? worker->id : "";
    StopTransition(state, cluster.id, workerID);
    state.transitions.push_back({course, cluster.id, workerID, state.clock.Now(), state.provisionSeconds});
    show(cluster, worker, wayOf(course).phases.front());
}

void finish(State& state, FaultTable& faults, const Transition& t, Cluster& cluster, Worker* worker) {
    const Way& way = wayOf(t.course);
    if (!way.endState) {
        if (worker)
            state.RemoveWorker(cluster, worker->id);
        else
            state.RemoveCluster(cluster.id);
        return;
    }
    Phase end = {1, way.endState, way.endStatus};
    if (t.course == Course::Deploy && faults.TakeDeployStall(cluster.id, cluster.name)) end = way.phases.front();
    if (t.course == Course::Provision) {
        if (auto failure = faults.TakeProvisionFailure(worker->id)) {
            end = ProvisionFailed;
            worker->errorMessage = *failure;
        }
    }
    show(cluster, worker, end);
}

}  // namespace

void StartDeployment(State& state, Cluster& cluster) {
    start(state, Course::Deploy, cluster, nullptr);
    for (Worker& worker : cluster.workers) start(state, Course::Provision, cluster, &worker);
}

void StartProvisioning(State& state, Cluster& cluster, Worker& worker) {
    start(state, Course::Provision, cluster, &worker);
}

bool StartAction(State& state, Cluster& cluster, Worker& worker, const std::string& action) {
    const Way* way = wayOfAction(action);
    if (!way) return false;
    if (beingRemoved(state, cluster.id, worker.id)) return true;
    worker.errorMessage.clear();
    if (state.provisionSeconds == 0) {
        // Over before anyone looks; the worker keeps showing the action it
        // went through, as this stand-in always has.
        StopTransition(state, cluster.id, worker.id);
        worker.state = "normal";
        worker.status = way->phases.front().status;
        return true;
    }
    start(state, way->course, cluster, &worker);
    return true;
}

void StartRemoval(State& state, Cluster& cluster, Worker& worker) {
    if (!beingRemoved(state, cluster.id, worker.id)) start(state, Course::RemoveWorker, cluster, &worker);
}

void StartRemoval(State& state, Cluster& cluster) {
    if (!beingRemoved(state, cluster.id, "")) start(state, Course::RemoveCluster, cluster, nullptr);
}

void StopTransition(State& state, const std::string& clusterID, const std::string& workerID) {
    std::erase_if(state.transitions, [&](const Transition& t) { return sameRecord(t, clusterID, workerID); });
}

void SettleTransitions(State& state, FaultTable& faults) {
    if (state.transitions.empty()) return;
    const double now = state.clock.Now();
    bool changed = false;
    std::vector<Transition> onTheWay;
    for (const Transition& t : std::exchange(state.transitions, {})) {
        // Each record is looked up afresh: an earlier removal may have taken it, or moved its neighbours.
        Cluster* cluster = state.FindCluster(t.clusterID);
        Worker* worker = cluster && !t.workerID.empty() ? state.FindWorker(*cluster, t.workerID) : nullptr;
        if (!cluster || (!t.workerID.empty() && !worker)) continue;
        const double elapsed = now - t.start;
        if (elapsed >= t.seconds) {
            finish(state, faults, t, *cluster, worker);
            changed = true;
            continue;
        }
        const Phase* phase = nullptr;
        for (const Phase& p : wayOf(t.course).phases)
            if (p.from * t.seconds <= elapsed) phase = &p;
        changed = show(*cluster, worker, *phase) || changed;
        onTheWay.push_back(t);
    }
    state.transitions = std::move(onTheWay);
    if (changed) ++state.revision;
}

}  // namespace sim
