// vekquery's parts: the options, the scan that runs the queries, and the two output forms.
#pragma once

#include <windows.h>

#include "gamequery.h"

#include <string>
#include <vector>

struct Target {
    std::string text; // as the user gave it
    std::string host;
    WORD wPort;       // 0: the type's default
};

struct Options {
    int nType = GQ_QUAKE2;
    bool bRules = false;
    bool bPlayers = false;
    bool bJson = false;
    int nParallel = 128;
    std::string output;
    std::vector<Target> targets;
};

// One server's outcome, ready to print.
struct Result {
    std::string address; // dotted address and port
    int nType = 0;
    int nPing = GQ_NO_PING;
    std::string name, map, game;
    int nPlayers = 0;
    int nMaxPlayers = 0;
    PVEK_LIST pRules = nullptr;
    PVEK_LIST pPlayers = nullptr;
};

// Parses the command line; false (after a line on standard error) when it is wrong.
bool parseOptions(int argc, char** argv, Options& options);
// Splits HOST[:PORT]; false when the text is no address.
bool parseTarget(const std::string& text, Target& target);

// Queries every target, at most options.nParallel at once; results in the targets' order. A
// target whose name does not resolve gets no result and a line on standard error.
std::vector<Result> runScan(const Options& options, bool& allResolved);

void printTable(const Options& options, const std::vector<Result>& results);
void printJson(const Options& options, const std::vector<Result>& results);
