// The control interface's commands on a running computer: status, plug and unplug, the networks
// in the air, signals, the request trace, frame injection, power events and the scenario in use.
// None of them starts a simhost: a computer that is not running is an error (exit code 4).
// docs/control.md has the commands and their --json output.
#pragma once

#include <string>
#include <vector>

namespace simhost {

// True for the commands ControlMain runs.
bool IsControlCommand(const std::string& command);

// Runs `command` with `args` (what follows it) against the computer of `directory`; returns the
// exit code: 0 done, 1 the computer refused (its message on stderr), 2 bad arguments, 4 no
// simhost running in `directory`.
int ControlMain(const std::string& directory, const std::string& command,
                const std::vector<std::string>& args);

}  // namespace simhost
