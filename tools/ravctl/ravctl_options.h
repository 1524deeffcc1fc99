// ravctl's command line: the sub-command, its adapter or profile, and the output form.
#pragma once

#include <string>
#include <vector>

namespace ravctl {

// Exit codes, as --help and docs/ravctl.md list them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // simhost out of reach, a request the adapter refused
inline constexpr int kExitUsage = 2;   // bad arguments
inline constexpr int kExitNoAdapter = 3;
inline constexpr int kExitNoProfile = 4;
inline constexpr int kExitNotThisSystem = 5;  // a CE computer

enum class Command { List, Status, Scan, Watch, Profiles, ApplyProfile };
enum class Format { Text, Json, Csv };

struct Options {
    Command command = Command::List;
    Format format = Format::Text;
    std::string adapter;  // empty: the device list's first adapter
    std::string profile;
    unsigned scanWaitMs = 3000;
    unsigned intervalMs = 1000;
    unsigned count = 0;  // watch: 0 runs until stopped
};

// What parsing decided: go on with `options`, or stop with `exitCode` after printing `text`
// (help on stdout for kExitOk, the error's lines on stderr otherwise).
struct Parsed {
    bool proceed = false;
    Options options;
    int exitCode = kExitOk;
    std::string text;
};

Parsed ParseOptions(const std::vector<std::string>& args);  // without the program's name

}  // namespace ravctl
