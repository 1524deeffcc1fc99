// The control interface's commands on a running computer: status, plug and unplug, the networks
// in the air, signals, the request trace, frame injection, power events and the scenario in use.
// None of them starts a simhost: a computer that is not running is an error (exit code 4).
// docs/control.md has the commands and their --json output.
#pragma once

#include <CLI/CLI.hpp>

#include "simhost/cli/cli.h"

namespace simhost {

// Adds the commands to `app`; the one the command line chooses sets `action`, which returns 0
// done, 1 the computer refused (its message on stderr), 4 no simhost running in the directory.
void AddControlCommands(CLI::App& app, Action& action);

}  // namespace simhost
