// vekquery: asks game servers (or a master server) for their state from a terminal.
//
//   vekquery [-t TYPE] [-R] [-P] [--json] [-n N] [-f FILE] [-o FILE] [HOST[:PORT] ...]
#include "vekquery.h"

#include "vekapi.h"

#include <stdio.h>

int main(int argc, char** argv) {
    // A terminal tool shows no boxes: whatever the layer would show goes to standard error.
    char mode[16];
    if (!GetEnvironmentVariable("VEK2_MSGBOX", mode, sizeof mode)) SetEnvironmentVariable("VEK2_MSGBOX", "auto");
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;
    if (!vekSockInit(TRUE)) {
        fprintf(stderr, "vekquery: the network cannot be started\n");
        return 1;
    }
    bool allResolved = true;
    std::vector<Result> results = runScan(options, allResolved);
    if (options.bJson)
        printJson(options, results);
    else
        printTable(options, results);
    fflush(stdout);
    for (Result& result : results) {
        vekListClose(result.pRules);
        vekListClose(result.pPlayers);
    }
    vekSockCleanup();
    return allResolved ? 0 : 1;
}
