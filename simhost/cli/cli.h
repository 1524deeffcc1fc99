// The `simhost` command line: `simhost [--dir D] <command> [options]`. Each command answers
// --help; a bad argument prints a message and exits non-zero. The control commands come as
// further entries in the command table.
#pragma once

#include "simhost/daemon/lifecycle.h"

namespace simhost {

// Runs the command line; returns the exit code. `hooks` build the computer of `serve` (a test
// binary passes its own; the real one has none yet).
int SimhostMain(int argc, char** argv, const ComputerHooks& hooks = {});

}  // namespace simhost
