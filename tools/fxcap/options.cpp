/*
 * Turns the argument vector into an Options value, a help text or an error text, without printing
 * any of them. ParseOptions has Define tie each argument to a field of the result, so the CLI11
 * parse fills the fields in place. It then joins the expression words, replaces a zero snap length
 * and checks the rules that span several options, which the per-option checks cannot see. Help and
 * parse errors return before those steps.
 */
#include "options.h"

#include <cstdint>

#include "cmdline/cmdline.h"

namespace fxcap {

namespace {

constexpr const char* kDescription =
    "Captures frames from an adapter of the simulated computer (SIMHOST_DIR) through Ferrox.\n"
    "  fxcap -i ADAPTER [-w FILE] [-c COUNT] [-s SNAPLEN] [-G SECONDS] [-p] [--summary]\n"
    "        [--program FILE | expression...]\n"
    "  fxcap -D\n"
    "  fxcap -d [-s SNAPLEN] [--program FILE | expression...]\n"
    "At the end fxcap reports the frames captured and those lost to it.";

// The app keeps references to `o` and `words` and writes through them only when it parses, so both
// must outlive that parse. An argument that is not given leaves its field at the default from
// Options.
void Define(CLI::App& app, Options& o, std::vector<std::string>& words) {
    cmdline::Configure(app, cmdline::ExitCodes({{0, "done"},
                                                {1,
                                                 "no such adapter, no driver, a file that "
                                                 "cannot be written, the adapter gone"},
                                                {2, "bad arguments, expression or program"}}));
    app.add_option("-i", o.adapter,
                   "the adapter: its device name (\"{GUID}\" or \"\\Device\\{GUID}\") or its MAC "
                   "address (\"00:0A:1B:2C:3D:4E\" or with '-')")
        ->type_name("ADAPTER")
        ->check(cmdline::kNotEmpty);
    app.add_option("-w", o.writeFile,
                   "write the frames to a pcap file (tcpdump -r and "
                   "Wireshark read it)")
        ->type_name("FILE")
        ->check(cmdline::kNotEmpty);
    app.add_option("-c", o.count, "stop after COUNT frames")
        ->type_name("COUNT")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1000000000000}));
    // Zero is let through here although no frame is kept at that length; ParseOptions turns it
    // into 65535 afterwards.
    app.add_option("-s", o.snapLength,
                   "keep at most SNAPLEN bytes of each frame (1 to 65535; 0 "
                   "means 65535)")
        ->type_name("SNAPLEN")
        ->check(CLI::Range(0u, 65535u));
    app.add_option("-G", o.seconds, "stop after SECONDS seconds")
        ->type_name("SECONDS")
        ->check(CLI::Range(1u, 86400u * 365u));
    // A plain flag would store true, but -p has to clear a field that starts out true, hence the
    // callback.
    app.add_flag_callback(
        "-p", [&o] { o.promiscuous = false; }, "do not put the adapter into promiscuous mode");
    app.add_flag("--summary", o.summary, "print one line per frame (the default without -w)");
    app.add_option("--program", o.programFile, "a classic BPF program, as `tcpdump -ddd` prints")
        ->type_name("FILE");
    app.add_flag("-D,--list", o.list, "list the adapters and exit");
    app.add_flag("-d", o.dumpProgram, "print the compiled filter program and exit");
    app.add_option("expression", words, "a filter in tcpdump's language, compiled with libpcap");
}

}  // namespace

ParsedOptions ParseOptions(int argc, const char* const* argv) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    CLI::App app(kDescription, "fxcap");
    std::vector<std::string> words;
    Define(app, o, words);
    // A Stop comes back for --help as well as for errors, and its exit code tells the two apart.
    // Help leaves `error` empty, so that result still converts to true and the caller has to look
    // at `help` first.
    if (const std::optional<cmdline::Stop> stop = cmdline::Check(app, argc, argv)) {
        o.help = stop->exitCode == cmdline::kExitOk;
        (o.help ? parsed.help : parsed.error) = stop->text;
        return parsed;
    }
    // Quoted and unquoted expressions end up the same: "tcp", "port", "80" and the single word
    // "tcp port 80" both give "tcp port 80", with no leading space.
    for (const std::string& word : words) {
        o.expression += (o.expression.empty() ? "" : " ") + word;
    }
    if (o.snapLength == 0) {
        o.snapLength = 65535;
    }
    const auto fail = [&](const std::string& message) {
        parsed.error = "fxcap: " + message + "\nRun `fxcap --help` for more.\n";
        return parsed;
    };
    if (!o.programFile.empty() && !o.expression.empty()) {
        return fail("give either --program or an expression, not both");
    }
    if (o.list) {
        // Listing takes nothing else: a word given with it was meant for something.
        if (!o.expression.empty() || !o.programFile.empty() || o.dumpProgram) {
            // One offender is named: the expression if there is one, otherwise -d before
            // --program.
            return fail("-D lists the adapters and takes nothing else, not \"" +
                        (o.expression.empty() ? std::string(o.dumpProgram ? "-d" : "--program")
                                              : o.expression) +
                        "\"");
        }
        return parsed;
    }
    // Compiling and printing a program involves no adapter, so this return has to precede the
    // check for one.
    if (o.dumpProgram) {
        return parsed;
    }
    // Since `-i ""` is already refused while parsing, an empty name here means that -i was not
    // given.
    if (o.adapter.empty()) {
        return fail("no adapter given (-i ADAPTER; fxcap -D lists them)");
    }
    return parsed;
}

}  // namespace fxcap
