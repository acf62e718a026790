// Runs queries of the engine in tests: the socket layer started once per program on its own
// thread, the layer's clock in manual mode (so a ping is exactly the time a test advances), and a
// query's record written as text that a table of cases can compare whole.
#pragma once

#include "gamequery.h"

#include <vektest_support.h>

#include <memory>
#include <string>

// Starts the socket layer once; every test program of the module calls it from its fixture.
void queryTestSetUp();

// The query's record: "ping=.. name=.. map=.. game=.. players=count/limit" and then one line per
// rule ("rule NAME=VALUE") and per player ("player NUMBER name=.. frags=.. ..."), fields that are
// empty or zero left out of player lines.
std::string recordOf(CGameQuery& query);

// Creates and starts a query of `type` to 127.0.0.1:port, waits until it is done (it fails the
// test after 5 s of real time) and returns it.
std::unique_ptr<CGameQuery> runQuery(int type, int port, const char* output = nullptr);

// A temporary folder of the test's own, removed with the object.
class TempFolder {
public:
    std::string path(const char* name) const;
    // The whole file; empty when it does not exist.
    std::string read(const char* name) const;
    bool exists(const char* name) const;

private:
    vektest::TempFolder folder_{"gamescan_test"};
};
