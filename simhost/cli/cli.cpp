/*
 * Parses the `simhost` command line and runs the one command it names. Subcommand callbacks do no
 * work during parsing; they only store an Action. Run then resolves the computer's directory and
 * calls that Action with it, so every command receives a path that is already checked. SimhostMain
 * wraps the whole run and turns a standard exception into a failure exit code.
 */
#include "simhost/cli/cli.h"

#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "cmdline/cmdline.h"
#include "simclient/simhost_process.h"
#include "simhost/cli/control.h"
#include "simhost/cli/ui.h"

namespace simhost {

namespace {

constexpr const char* kDescription =
    "Runs and controls one simulated computer, whose state lives in the directory D\n"
    "(default: $SIMHOST_DIR, else ~/.local/state/simhost/default). Adapters are named by\n"
    "their device name (\"{GUID}\") or MAC address; control commands print JSON with --json\n"
    "(docs/control.md).";

// The directory the command works on, absolute: the daemon runs detached in another working
// directory, and its directory must not move. Its socket's path must fit an AF_UNIX address,
// which is checked here so that nothing is created in a directory that cannot serve.
std::optional<std::string> ResolveDirectory(std::string directory) {
    // Empty means that --dir was not given, since the option itself refuses an empty value.
    if (directory.empty()) {
        directory = simclient::StateDirectory();
    }
    directory = AbsolutePath(directory);
    const std::string socket = simclient::SocketPathIn(directory);
    // The comparison is >= because the path's terminating NUL needs a byte too: with the 108 bytes
    // of sun_path on Linux, 107 is the longest path accepted.
    if (socket.size() >= sizeof(sockaddr_un::sun_path)) {
        std::fprintf(stderr,
                     "simhost: the directory %s is too long: its socket path would be %zu bytes, "
                     "at most %zu fit\n",
                     directory.c_str(), socket.size(), sizeof(sockaddr_un::sun_path) - 1);
        return std::nullopt;
    }
    return directory;
}

void AddDaemonCommands(CLI::App& app, const ComputerHooks& hooks, Action& action) {
    // Shared because the options are written during parsing, after this function has returned; the
    // callback and the stored action keep them alive.
    auto serve = std::make_shared<ServeOptions>();
    serve->hooks = hooks;
    CLI::App* serveCommand =
        app.add_subcommand("serve", "run the computer until SIGTERM, SIGINT or `simhost stop`");
    serveCommand
        ->add_option("--scenario", serve->scenarioPath,
                     "the scenario file to run (default: D/scenario.json, else the "
                     "built-in one)")
        ->type_name("F")
        ->check(cmdline::kNotEmpty);
    serveCommand->add_flag("--detach", serve->detach,
                           "run in the background; returns once the computer serves");
    serveCommand->footer(cmdline::ExitCodes({{0, "stopped cleanly (detached: serving)"},
                                             {1, "failed"},
                                             {2, "bad arguments"},
                                             {3, "already running in D"}}));
    serveCommand->callback([serve, &action] {
        // The directory is filled in here rather than in the callback because it is resolved only
        // once parsing is over.
        action = [serve](const std::string& directory) {
            serve->directory = directory;
            return Serve(*serve);
        };
    });

    CLI::App* stop = app.add_subcommand("stop", "stop the computer of D and wait until it has");
    stop->footer(cmdline::ExitCodes(
        {{0, "stopped"}, {1, "failed"}, {2, "bad arguments"}, {4, "none running"}}));
    stop->callback([&action] { action = StopSimhost; });
}

int Run(int argc, char** argv, const ComputerHooks& hooks) {
    CLI::App app(kDescription, "simhost");
    cmdline::Configure(app, cmdline::ExitCodes({{0, "done"},
                                                {1, "failed or refused"},
                                                {2, "bad arguments"},
                                                {3, "already running in D (serve)"},
                                                {4, "no simhost running in D"}}));
    // The option writes into this variable while parsing, and the callbacks write into `action`,
    // so both must outlive the Parse call.
    std::string directory;
    app.add_option("--dir", directory, "the computer's directory")
        ->type_name("D")
        ->check(cmdline::kNotEmpty);
    app.require_subcommand(1);
    Action action;
    AddDaemonCommands(app, hooks, action);
    AddControlCommands(app, action);
    AddUiCommand(app, action);
    // A value means that parsing has already settled the run, so no directory is resolved and no
    // action runs.
    if (const std::optional<int> code = cmdline::Parse(app, argc, argv)) {
        return *code;
    }
    const std::optional<std::string> resolved = ResolveDirectory(directory);
    if (!resolved) {
        return kExitUsage;
    }
    // Calling an empty std::function would throw, so a parse that stored no action ends as a usage
    // error instead.
    return action ? action(*resolved) : kExitUsage;
}

}  // namespace

// Works on the text alone: "a/../b" under /home becomes "/home/a/../b", and nothing is required to
// exist. An empty or already absolute path comes back unchanged, and so does a relative one when
// getcwd fails.
std::string AbsolutePath(std::string path) {
    if (!path.empty() && path.front() != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof(cwd)) != nullptr) {
            path = std::string(cwd) + "/" + path;
        }
    }
    return path;
}

int SimhostMain(int argc, char** argv, const ComputerHooks& hooks) {
    try {
        return Run(argc, argv, hooks);
    } catch (const std::exception& error) {
        // Failures are return values; this only keeps a fault from ending the process unsaid.
        std::fprintf(stderr, "simhost: internal error: %s\n", error.what());
        return kExitFailed;
    }
}

}  // namespace simhost
