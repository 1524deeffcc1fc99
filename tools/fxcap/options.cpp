#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace fxcap {

const char* const kUsage =
    "usage: fxcap -i ADAPTER [-w FILE] [-c COUNT] [-s SNAPLEN] [-G SECONDS] [-p] [--summary]\n"
    "             [--program FILE | expression...]\n"
    "       fxcap -D\n"
    "       fxcap -d [-s SNAPLEN] [--program FILE | expression...]\n"
    "\n"
    "Captures frames from an adapter of the simulated computer (SIMHOST_DIR) through Ferrox.\n"
    "  -i ADAPTER      the adapter: its device name (\"{GUID}\" or \"\\Device\\{GUID}\") or its "
    "MAC\n"
    "                  address (\"00:0A:1B:2C:3D:4E\" or with '-')\n"
    "  -w FILE         write the frames to a pcap file (tcpdump -r and Wireshark read it)\n"
    "  -c COUNT        stop after COUNT frames\n"
    "  -s SNAPLEN      keep at most SNAPLEN bytes of each frame (1 to 65535; 0 means 65535)\n"
    "  -G SECONDS      stop after SECONDS seconds\n"
    "  -p              do not put the adapter into promiscuous mode\n"
    "  --summary       print one line per frame (the default without -w)\n"
    "  --program FILE  a classic BPF program, as `tcpdump -ddd` prints one\n"
    "  -D              list the adapters and exit\n"
    "  -d              print the compiled filter program and exit\n"
    "  expression      a filter in tcpdump's language, compiled with libpcap\n"
    "  --help          this text\n"
    "At the end fxcap reports the frames captured and those lost to it.\n";

namespace {

bool ParseNumber(std::string_view text, std::uint64_t limit, std::uint64_t* value) {
    if (text.empty() || text.size() > 20) {
        return false;
    }
    std::uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + static_cast<std::uint64_t>(c - '0');
        if (result > limit) {
            return false;
        }
    }
    *value = result;
    return true;
}

}  // namespace

ParsedOptions ParseOptions(int argc, const char* const* argv) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Options that take a value: the next argument.
        auto value = [&](std::string_view name, std::string* out) {
            if (i + 1 >= argc) {
                parsed.error = std::string(name) + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string text;
        std::uint64_t number = 0;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "-D" || arg == "--list") {
            o.list = true;
        } else if (arg == "-d") {
            o.dumpProgram = true;
        } else if (arg == "-p") {
            o.promiscuous = false;
        } else if (arg == "--summary") {
            o.summary = true;
        } else if (arg == "-i") {
            if (!value(arg, &o.adapter)) {
                return parsed;
            }
            if (o.adapter.empty()) {
                return fail("-i needs an adapter name or MAC address");
            }
        } else if (arg == "-w") {
            if (!value(arg, &o.writeFile)) {
                return parsed;
            }
            if (o.writeFile.empty()) {
                return fail("-w needs a file name");
            }
        } else if (arg == "--program") {
            if (!value(arg, &o.programFile)) {
                return parsed;
            }
        } else if (arg == "-c") {
            if (!value(arg, &text)) {
                return parsed;
            }
            if (!ParseNumber(text, UINT64_MAX / 10, &number) || number == 0) {
                return fail("-c: \"" + text + "\" is not a positive count");
            }
            o.count = number;
        } else if (arg == "-s") {
            if (!value(arg, &text)) {
                return parsed;
            }
            if (!ParseNumber(text, 65535, &number)) {
                return fail("-s: \"" + text + "\" is not a snap length from 0 to 65535");
            }
            o.snapLength = number == 0 ? 65535 : static_cast<std::uint32_t>(number);
        } else if (arg == "-G") {
            if (!value(arg, &text)) {
                return parsed;
            }
            if (!ParseNumber(text, 86400 * 365, &number) || number == 0) {
                return fail("-G: \"" + text + "\" is not a positive number of seconds");
            }
            o.seconds = static_cast<std::uint32_t>(number);
        } else if (arg == "--") {
            for (++i; i < argc; ++i) {
                o.expression += (o.expression.empty() ? "" : " ") + std::string(argv[i]);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + std::string(arg));
        } else {
            o.expression += (o.expression.empty() ? "" : " ") + std::string(arg);
        }
    }
    if (o.help) {
        return parsed;
    }
    if (!o.programFile.empty() && !o.expression.empty()) {
        return fail("give either --program or an expression, not both");
    }
    if (o.list || o.dumpProgram) {
        return parsed;
    }
    if (o.adapter.empty()) {
        return fail("no adapter given (-i ADAPTER; fxcap -D lists them)");
    }
    return parsed;
}

}  // namespace fxcap
