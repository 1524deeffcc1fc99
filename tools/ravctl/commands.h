// The sub-commands, each writing its output to `out` and its one line of error to `err`, and
// returning the exit code.
#pragma once

#include <ostream>

#include "adapter_choice.h"
#include "ravctl_options.h"

namespace ravctl {

struct Streams {
    std::ostream& out;
    std::ostream& err;
};

int ListCommand(const Options& options, const std::vector<ListedAdapter>& adapters, Streams io);
int StatusCommand(const Options& options, const ListedAdapter& adapter, Streams io);
int ScanCommand(const Options& options, const ListedAdapter& adapter, Streams io);
int WatchCommand(const Options& options, const ListedAdapter& adapter, Streams io);
int ProfilesCommand(const Options& options, Streams io);
int ApplyProfileCommand(const Options& options, const ListedAdapter& adapter, Streams io);

// Says `message` as ravctl's one line of error and returns `exitCode`.
int Fail(Streams io, int exitCode, const std::string& message);

}  // namespace ravctl
