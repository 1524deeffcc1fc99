// `simhost serve` and `simhost stop`: the life of one simulated computer in its directory.
//
// serve: makes the directory (mode 0700), takes its lock (a second simhost on the same directory
// is refused), reads the scenario, optionally detaches, writes the pid file, opens the log,
// listens on simhost.sock (0600) and serves until SIGTERM, SIGINT or `simhost stop`; then it
// closes every client's files, removes the socket and the pid file and exits 0.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ddk/kernel.h"
#include "scenario.h"
#include "simclient/simhost_process.h"

namespace simhost {

// Exit codes of serve and stop.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAlreadyRunning = 3;  // the clients' start-on-demand relies on it
inline constexpr int kExitNotRunning = 4;

// The daemon runs the whole computer of its scenario (adapters, NDIS, Ferrox5 and the system
// services); this hook puts more into its kernel once it is built: tests load their driver here.
struct ComputerHooks {
    std::function<void(Kernel& kernel, const Scenario& scenario)> build;
};

// How often the wireless services steer the adapters they manage back to their network.
inline constexpr std::chrono::seconds kReassertPeriod{3};

struct ServeOptions {
    std::string directory;
    std::string scenarioPath;  // empty: the directory's scenario.json, else the built-in default
    bool detach = false;
    ComputerHooks hooks;
};

// Runs the daemon; returns the process's exit code. Messages for a person go to stderr.
int Serve(const ServeOptions& options);

// Connects to the simhost already running in `directory` (never starting one); a null connection,
// with the reason printed on stderr, when none answers.
std::shared_ptr<simclient::Connection> ConnectToRunningSimhost(const std::string& directory);

// Asks the simhost of `directory` to stop and waits (bounded) until it has.
int StopSimhost(const std::string& directory);

// The files of a computer's directory.
std::string LockPathIn(const std::string& directory);
std::string PidPathIn(const std::string& directory);
std::string LogPathIn(const std::string& directory);
std::string ScenarioPathIn(const std::string& directory);

}  // namespace simhost
