// The emulated user's log-on: once the computer is up, the programs the Run key names start, as
// Windows starts them for the user (docs/daemon.md).
#pragma once

#include <functional>
#include <string>

#include "scenario/scenario.h"

namespace simhost {

// Starts each program named by a value under HKLM's Run key, when the scenario logs the user on.
// A command is a program of the suite's own directory, the directory of simhost itself (its
// case and ".exe" aside); one that names a directory of its own, or no program there, is not
// started. Each start, or why there was none, goes to `log`.
void LogOnUser(const Scenario& scenario, const std::function<void(const std::string&)>& log);

}  // namespace simhost
