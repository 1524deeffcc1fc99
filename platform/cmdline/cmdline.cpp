/*
 * Runs CLI11 and turns what it throws into an exit code and a text. Check and the vector form of
 * Parse catch a ParseError and pass it to Stopped, which decides between help and a usage error;
 * Said prints that text and keeps just the code. An empty optional means that parsing succeeded
 * and the program goes on.
 */
#include "cmdline/cmdline.h"

#include <algorithm>
#include <cstdio>

namespace cmdline {

namespace {

// "simhost network add" for the deepest subcommand that was chosen.
std::string CommandPath(const CLI::App& app) {
    std::string path = app.get_name();
    const CLI::App* current = &app;
    while (true) {
        // Follows the parsed subcommands one level at a time: after `network add` the loop appends
        // both names, then ends at `add`, which has none chosen below it.
        const std::vector<const CLI::App*> chosen =
            current->get_subcommands([](const CLI::App* sub) { return sub->parsed(); });
        if (chosen.empty()) {
            return path;
        }
        current = chosen.front();
        path += " " + current->get_name();
    }
}

Stop Stopped(CLI::App& app, const CLI::ParseError& error) {
    // CLI11 reports a request for help as an exception too, so it has to be told apart from real
    // errors first.
    if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr ||
        dynamic_cast<const CLI::CallForAllHelp*>(&error) != nullptr) {
        return {kExitOk, app.help()};
    }
    const std::string path = CommandPath(app);
    // A word nobody took is what is wrong, even when CLI11 first finds a command missing.
    const std::vector<std::string> unused = app.remaining(true);
    // With a required subcommand misspelt as `netwrok`, CLI11 reports the missing subcommand; the
    // leftover word is named instead.
    const std::string what =
        dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && !unused.empty()
            ? CLI::ExtrasError(unused).what()
            : error.what();
    return {kExitUsage, path + ": " + what + "\nRun `" + path + " --help` for more.\n"};
}

std::optional<int> Said(const std::optional<Stop>& stop) {
    if (!stop) {
        return std::nullopt;
    }
    std::fputs(stop->text.c_str(), stop->exitCode == kExitOk ? stdout : stderr);
    return stop->exitCode;
}

}  // namespace

const CLI::Validator kNotEmpty(
    [](std::string& value) { return value.empty() ? std::string("must not be empty") : ""; }, "",
    "not empty");

void Configure(CLI::App& app, const std::string& exitCodes) {
    app.footer(exitCodes);
    app.fallthrough();
    app.set_help_flag("-h,--help", "this text");
    app.get_formatter()->column_width(30);
}

std::optional<Stop> Check(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return Stopped(app, error);
    }
    return std::nullopt;
}

std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv) {
    return Said(Check(app, argc, argv));
}

std::optional<int> Parse(CLI::App& app, std::vector<std::string> args) {
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& error) {
        return Said(Stopped(app, error));
    }
    return std::nullopt;
}

std::string ExitCodes(const std::vector<std::pair<int, std::string>>& codes) {
    std::string text = "Exit codes:";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        text += (i == 0 ? " " : ", ") + std::to_string(codes[i].first) + " " + codes[i].second;
    }
    return text + ".";
}

}  // namespace cmdline
