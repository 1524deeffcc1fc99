// The command line of our Linux programs: CLI11, and one convention for all of them. --help
// prints the (sub)command's help on stdout and exits 0; a bad argument prints one line naming
// it on stderr ("prog sub: what is wrong"), a pointer to --help, and exits 2. Nothing CLI11
// throws leaves Parse.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace cmdline {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Gives `app` the convention's settings: its help ends with `exitCodes` (a footer its
// subcommands inherit, so call this before adding them), and options of a command may also
// come after its subcommand's words ("simhost status --dir D").
void Configure(CLI::App& app, const std::string& exitCodes);

// What parsing decided when the program should not go on: kExitOk with the help text, or
// kExitUsage with the error's lines.
struct Stop {
    int exitCode = kExitUsage;
    std::string text;
};

// Parses without printing; nothing when the program should go on.
std::optional<Stop> Check(CLI::App& app, int argc, const char* const* argv);

// Parses; nothing when the program should go on, else the exit code (help shown on stdout or
// the error said on stderr).
std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv);
std::optional<int> Parse(CLI::App& app, std::vector<std::string> args);  // args without argv[0]

// The exit codes' line for a footer: "Exit codes: 0 done, 1 failed, 2 bad arguments."
std::string ExitCodes(const std::vector<std::pair<int, std::string>>& codes);

// A check that a text option is not empty ("--dir \"\"" names no directory).
extern const CLI::Validator kNotEmpty;

}  // namespace cmdline
