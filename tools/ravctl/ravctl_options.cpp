/*
 * Declares the sub-commands with CLI11, parses the arguments and translates the outcome into
 * Parsed. The library writes values straight into the variables bound to each option, so these
 * must stay alive until the check has run. The format and the command are worked out only
 * afterwards, and proceed turns true as the last step, so an early return leaves it false.
 */
#include "ravctl_options.h"

#include "cmdline/cmdline.h"

namespace ravctl {
namespace {

const char* const kDescription =
    "ravctl: the suite's adapter functions for scripts, on the computer Ravlan runs on.\n"
    "ADAPTER is the device list's number (0, #0), its text (\"<description> #0\"), the\n"
    "description alone when one adapter has it, a MAC address (':' or '-') or a device name\n"
    "(with or without \\Device\\). Without ADAPTER: the device list's first adapter.";

void AddJson(CLI::App* command, bool* json) {
    command->add_flag("--json", *json, "One JSON document (JSON Lines for watch)");
}

// ADAPTER is not marked as required; left out, the string stays empty, which ChooseAdapter takes
// as the first adapter.
void AddAdapter(CLI::App* command, std::string* adapter) {
    command->add_option("ADAPTER", *adapter, "The adapter (see above)");
}

}  // namespace

Parsed ParseOptions(const std::vector<std::string>& args) {
    CLI::App app(kDescription, "ravctl");
    cmdline::Configure(app, cmdline::ExitCodes({{kExitOk, "done"},
                                                {kExitFailed, "failed"},
                                                {kExitUsage, "bad arguments"},
                                                {kExitNoAdapter, "no such adapter"},
                                                {kExitNoProfile, "no such profile"},
                                                {kExitNotThisSystem, "a CE computer"}}));
    // Exactly one sub-command must be given, which is what lets front() be used on the list
    // further down.
    app.require_subcommand(1);
    Parsed parsed;
    Options& options = parsed.options;
    // One pair of flags serves all the sub-commands, since only one of them is parsed in a run.
    bool json = false;
    bool csv = false;

    CLI::App* list =
        app.add_subcommand("list", "The maker's adapters as Ravlan's device list shows them");
    AddJson(list, &json);

    CLI::App* status = app.add_subcommand("status", "The Status page's 17 rows");
    AddAdapter(status, &options.adapter);
    AddJson(status, &json);

    CLI::App* scan = app.add_subcommand("scan", "A scan, then the Site Survey's columns");
    AddAdapter(scan, &options.adapter);
    AddJson(scan, &json);
    scan->add_flag("--csv", csv, "A header and one row per network (RFC 4180)");
    // The bound runs from 0, which reads the list without waiting, to ten minutes.
    scan->add_option("--wait", options.scanWaitMs,
                     "Milliseconds between the scan and reading the list (default 3000)")
        ->check(CLI::Range(0u, 600000u));

    CLI::App* watch =
        app.add_subcommand("watch", "One line per sample: signal, quality, rate and the counters");
    AddAdapter(watch, &options.adapter);
    AddJson(watch, &json);
    watch->add_flag("--csv", csv, "A header, then one row per sample");
    // An interval of 0 is refused; the longest is one hour.
    watch
        ->add_option("--interval", options.intervalMs,
                     "Milliseconds between samples (default 1000)")
        ->check(CLI::Range(1u, 3600000u));
    watch->add_option("--count", options.count, "Samples to take; 0 runs until stopped (default)");

    CLI::App* profiles =
        app.add_subcommand("profiles", "The profile store, with each adapter's default");
    AddJson(profiles, &json);

    CLI::App* apply = app.add_subcommand(
        "apply-profile", "Makes the profile the adapter's default and applies it as Ravlan does");
    // NAME is declared before ADAPTER because positional arguments fill in that order:
    // "apply-profile home 0" gives the profile "home" and the adapter "0".
    apply->add_option("NAME", options.profile, "The profile's name (exact, case-sensitive)")
        ->required();
    AddAdapter(apply, &options.adapter);
    AddJson(apply, &json);

    // The parser expects the program's name in the first place, and args does not contain it. The
    // other pointers borrow from args, which outlives them.
    std::vector<const char*> argv = {"ravctl"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    if (const std::optional<cmdline::Stop> stop =
            cmdline::Check(app, static_cast<int>(argv.size()), argv.data())) {
        parsed.exitCode = stop->exitCode;
        parsed.text = stop->text;
        return parsed;
    }
    // Only scan and watch declare --csv, so only they can get here with both flags set.
    if (json && csv) {
        parsed.exitCode = kExitUsage;
        parsed.text =
            "ravctl: --json and --csv exclude each other\nRun `ravctl --help` for more.\n";
        return parsed;
    }
    options.format = json ? Format::Json : csv ? Format::Csv : Format::Text;
    const std::string chosen = app.get_subcommands().front()->get_name();
    // The last branch takes whatever was not compared before it. A new sub-command needs its own
    // comparison, or it would run as apply-profile.
    options.command = chosen == "list"       ? Command::List
                      : chosen == "status"   ? Command::Status
                      : chosen == "scan"     ? Command::Scan
                      : chosen == "watch"    ? Command::Watch
                      : chosen == "profiles" ? Command::Profiles
                                             : Command::ApplyProfile;
    parsed.proceed = true;
    return parsed;
}

}  // namespace ravctl
