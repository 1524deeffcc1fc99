// ravctl: the suite's adapter functions from a shell. It speaks to the adapters through the packet
// library as Ravlan does, and computes what it prints with the pages' own code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ravctl {

// Runs one command line (without the program's name) on the computer this process is connected
// to; Ravlan's resources must be registered (the status rows' texts come from its string table).
// Returns the exit code; output goes to `out`, every error as one line to `err`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ravctl
