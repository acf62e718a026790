// The scan: keeps up to N queries running, gives each its time-out steps (game servers) or fresh
// tries (masters), and collects the results in the order the servers were given.
#include "vekquery.h"

#include "vekapi.h"

#include <stdio.h>

namespace {

constexpr int kMasterTries = 3;

struct Running {
    size_t index;
    CGameQuery* query;
    DWORD started; // masters: when the current try began
    int tries;
};

std::string addressText(CGameQuery* query) {
    SOCKADDR_IN addr = {};
    query->Address(&addr);
    const BYTE* ip = (const BYTE*)&addr.sin_addr;
    char text[32];
    snprintf(text, sizeof text, "%d.%d.%d.%d:%d", ip[0], ip[1], ip[2], ip[3], ntohs(addr.sin_port));
    return text;
}

std::string nameOf(BOOL (CGameQuery::*get)(LPSTR, int), CGameQuery* query) {
    char text[512];
    (query->*get)(text, sizeof text);
    return text;
}

Result collect(CGameQuery* query, int nType, bool timedOut) {
    Result result;
    result.address = addressText(query);
    result.nType = nType;
    result.nPing = timedOut ? GQ_NO_PING : query->Ping();
    if (result.nPing == GQ_NO_PING) return result;
    result.name = nameOf(&CGameQuery::ServerName, query);
    result.map = nameOf(&CGameQuery::MapName, query);
    result.game = nameOf(&CGameQuery::GameName, query);
    result.nPlayers = query->PlayerCount();
    result.nMaxPlayers = query->PlayerLimit();
    result.pRules = query->TakeRules();
    result.pPlayers = query->TakePlayers();
    return result;
}

CGameQuery* startQuery(const Options& options, const Target& target) {
    CGameQuery* query = new CGameQuery(target.host.c_str(), target.wPort, options.nType);
    if (!query->Address(nullptr)) {
        delete query;
        return nullptr;
    }
    query->Start(options.output.empty() ? nullptr : options.output.c_str());
    return query;
}

// One pass over the running queries; false when the query at `it` is finished with.
bool service(const Options& options, Running& run, std::vector<Result>& results) {
    bool master = options.nType > 10000;
    DWORD now = GetTickCount();
    if (run.query->IsDone()) {
        results[run.index] = collect(run.query, options.nType, false);
        return false;
    }
    if (!master) {
        if (now - run.query->SendTime() >= GQ_STEP_MS) run.query->TimeOut();
        return true;
    }
    if (now - run.started < GQ_MASTER_WAIT_MS) return true;
    if (++run.tries >= kMasterTries) {
        results[run.index] = collect(run.query, options.nType, true);
        return false;
    }
    // A master that has not finished is asked again from the start by a fresh query.
    Target target = options.targets[run.index];
    delete run.query;
    run.query = startQuery(options, target);
    run.started = now;
    return run.query != nullptr;
}

} // namespace

std::vector<Result> runScan(const Options& options, bool& allResolved) {
    std::vector<Result> results(options.targets.size());
    std::vector<bool> resolved(options.targets.size(), true);
    std::vector<Running> running;
    // Master queries share one output file, so they run one after another.
    size_t parallel = options.nType > 10000 ? 1 : (size_t)options.nParallel;
    size_t next = 0;
    while (next < options.targets.size() || !running.empty()) {
        while (running.size() < parallel && next < options.targets.size()) {
            size_t index = next++;
            CGameQuery* query = startQuery(options, options.targets[index]);
            if (!query) {
                fprintf(stderr, "vekquery: %s: the address does not resolve\n",
                        options.targets[index].text.c_str());
                resolved[index] = false;
                allResolved = false;
                continue;
            }
            running.push_back({index, query, GetTickCount(), 0});
        }
        for (size_t i = 0; i < running.size();) {
            if (service(options, running[i], results)) {
                i++;
                continue;
            }
            delete running[i].query;
            running.erase(running.begin() + (long)i);
        }
        Sleep(1);
    }
    std::vector<Result> answered;
    for (size_t i = 0; i < results.size(); i++)
        if (resolved[i]) answered.push_back(results[i]);
    return answered;
}
