#include "simhost/cli/cli.h"

#include <unistd.h>
#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "simclient/simhost_process.h"
#include "simhost/cli/control.h"
#include "simhost/cli/ui.h"

namespace simhost {

namespace {

constexpr const char* kUsage =
    "usage: simhost [--dir D] <command> [options]\n"
    "\n"
    "Runs and controls one simulated computer, whose state lives in the directory D\n"
    "(default: $SIMHOST_DIR, else ~/.local/state/simhost/default).\n"
    "\n"
    "commands:\n"
    "  serve [--scenario F] [--detach]   run the computer (in the foreground unless --detach)\n"
    "  stop                              stop the computer of D\n"
    "  status                            the computer, its adapters, networks and services\n"
    "  plug ADAPTER | unplug ADAPTER     plug an adapter in or pull it out\n"
    "  network add|remove|set ...        change the networks in the air\n"
    "  signal ADAPTER|BSSID DBM          set a network's signal\n"
    "  trace [--clear] [--adapter A] [--process P]   the adapters' request trace\n"
    "  inject ADAPTER FILE.pcap          replay a capture file's frames into an adapter\n"
    "  power resume                      tell every program the computer resumed\n"
    "  scenario show                     the scenario the computer runs\n"
    "  ui <command> ...                  read and drive the programs' windows (ui --help)\n"
    "\n"
    "Adapters are named by their device name (\"{GUID}\") or MAC address. Control commands\n"
    "print JSON with --json (docs/control.md). Every command answers --help.\n";

constexpr const char* kServeUsage =
    "usage: simhost [--dir D] serve [--scenario F] [--detach]\n"
    "\n"
    "Runs the simulated computer of D until SIGTERM, SIGINT or `simhost stop`.\n"
    "  --scenario F  the scenario file to run (default: D/scenario.json, else the built-in one)\n"
    "  --detach      run in the background; returns once the computer serves\n"
    "Exit codes: 0 stopped cleanly (or, detached, serving), 1 failed, 2 bad arguments,\n"
    "3 already running in D.\n";

constexpr const char* kStopUsage =
    "usage: simhost [--dir D] stop\n"
    "\n"
    "Stops the simulated computer of D and waits until it has stopped.\n"
    "Exit codes: 0 stopped, 1 failed, 4 none running.\n";

int Usage(const char* message, const char* usage) {
    std::fprintf(stderr, "simhost: %s\n\n%s", message, usage);
    return kExitUsage;
}

}  // namespace

int SimhostMain(int argc, char** argv, const ComputerHooks& hooks) {
    std::string directory;
    std::string command;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dir") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                return Usage("--dir needs a directory", kUsage);
            }
            directory = argv[++i];
        } else if (command.empty() && (arg == "--help" || arg == "-h" || arg == "help")) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (command.empty() && !arg.starts_with("-")) {
            command = arg;
        } else {
            rest.push_back(arg);
        }
    }
    if (command.empty()) {
        return Usage("no command given", kUsage);
    }
    if (directory.empty()) {
        directory = simclient::StateDirectory();
    }
    if (directory.front() != '/') {
        // The daemon runs detached in another working directory; its directory must not move.
        char cwd[4096];
        if (::getcwd(cwd, sizeof(cwd)) != nullptr) {
            directory = std::string(cwd) + "/" + directory;
        }
    }
    const bool help = !rest.empty() && (rest.front() == "--help" || rest.front() == "-h");

    if (command == "serve") {
        if (help) {
            std::fputs(kServeUsage, stdout);
            return kExitOk;
        }
        ServeOptions options;
        options.directory = directory;
        options.hooks = hooks;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == "--detach") {
                options.detach = true;
            } else if (rest[i] == "--scenario" && i + 1 < rest.size()) {
                options.scenarioPath = rest[++i];
            } else {
                return Usage(("serve: unexpected argument " + rest[i]).c_str(), kServeUsage);
            }
        }
        return Serve(options);
    }
    if (command == "stop") {
        if (help) {
            std::fputs(kStopUsage, stdout);
            return kExitOk;
        }
        if (!rest.empty()) {
            return Usage(("stop: unexpected argument " + rest.front()).c_str(), kStopUsage);
        }
        return StopSimhost(directory);
    }
    if (command == "ui") {
        return UiMain(directory, rest);
    }
    if (IsControlCommand(command)) {
        return ControlMain(directory, command, rest);
    }
    return Usage(("unknown command " + command).c_str(), kUsage);
}

}  // namespace simhost
