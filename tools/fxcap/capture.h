// The capture itself: the adapter opened through Ferrox, the filter program and the packet
// filter set, reads kept queued, frames written or printed until the count, the time limit or
// a signal ends it, and what was lost reported at the end.
#pragma once

#include <vector>

#include "filter.h"
#include "options.h"

namespace fxcap {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Lists the adapters (-D) on stdout.
int ListAdaptersCommand();

// Captures with `program` on the adapter the options name; messages go to stderr.
int CaptureCommand(const Options& options, const std::vector<Instruction>& program);

}  // namespace fxcap
