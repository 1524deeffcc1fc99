// The `simhost` command line: `simhost [--dir D] <command> [options]`, parsed with CLI11 under
// the programs' shared convention (platform/cmdline): every command answers --help, a bad
// argument is named on stderr with exit code 2.
#pragma once

#include <functional>
#include <string>

#include "simhost/daemon/lifecycle.h"

namespace simhost {

// What a parsed command does, given its computer's directory (absolute); returns the exit code.
using Action = std::function<int(const std::string& directory)>;

// `path` made absolute against the working directory (the daemon runs elsewhere).
std::string AbsolutePath(std::string path);

// Runs the command line; returns the exit code. `hooks` build the computer of `serve` (a test
// binary passes its own; the real one has none yet).
int SimhostMain(int argc, char** argv, const ComputerHooks& hooks = {});

}  // namespace simhost
