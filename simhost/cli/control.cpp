#include "simhost/cli/control.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "simclient/desktop_control.h"
#include "simclient/simhost_process.h"
#include "simhost/daemon/computer_endpoint.h"
#include "simhost/daemon/lifecycle.h"

namespace simhost {

using nlohmann::json;

namespace {

constexpr int kExitNoSimhost = kExitNotRunning;

struct CommandHelp {
    const char* usage;
};

const std::map<std::string, CommandHelp>& Helps() {
    static const std::map<std::string, CommandHelp> helps = {
        {"status",
         {"usage: simhost [--dir D] status [--json]\n"
          "\n"
          "The computer's system, each adapter (plugged, enabled, radio, association) and the\n"
          "networks in the air and the services. --json: docs/control.md.\n"}},
        {"plug",
         {"usage: simhost [--dir D] plug ADAPTER [--json]\n"
          "\n"
          "Plugs the adapter in (its device name \"{GUID}\" or its MAC address). Its driver\n"
          "reads its stored parameters as it starts.\n"}},
        {"unplug",
         {"usage: simhost [--dir D] unplug ADAPTER [--json]\n"
          "\n"
          "Pulls the adapter out (its device name \"{GUID}\" or its MAC address).\n"}},
        {"network",
         {"usage: simhost [--dir D] network add --ssid S --bssid B (--channel N | --frequency "
          "KHZ)\n"
          "                                   [--rssi DBM] [--privacy on|off] [--key K]\n"
          "                                   [--mode infrastructure|adhoc] [--json]\n"
          "       simhost [--dir D] network remove BSSID [--json]\n"
          "       simhost [--dir D] network set BSSID [any option of add] [--json]\n"
          "\n"
          "Changes the networks in the air. Values follow the scenario file's rules\n"
          "(docs/scenario.md): a key is 5, 13 or 29 characters or 10, 26 or 58 hex digits and\n"
          "makes the network private; set changes only what is given.\n"}},
        {"signal",
         {"usage: simhost [--dir D] signal ADAPTER|BSSID DBM [--json]\n"
          "\n"
          "Sets the signal (-110 to -10 dBm) of a network, named by its BSSID or by an adapter\n"
          "associated with it.\n"}},
        {"trace",
         {"usage: simhost [--dir D] trace [--clear] [--adapter A] [--process P] [--json]\n"
          "\n"
          "The OID requests the adapters received, oldest first, of one adapter or one process\n"
          "if asked. --clear empties the trace after showing it. --json: docs/trace.md.\n"}},
        {"inject",
         {"usage: simhost [--dir D] inject ADAPTER FILE.pcap [--timestamps] [--json]\n"
          "\n"
          "Replays the Ethernet frames of a classic pcap file into the adapter, in order, as\n"
          "frames it received, no faster than its link's rate. --timestamps also keeps the\n"
          "file's own spacing of the frames.\n"}},
        {"power",
         {"usage: simhost [--dir D] power resume [--json]\n"
          "\n"
          "Tells every program's top-level windows that the computer resumed from suspend\n"
          "(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND) and waits until they have run it.\n"}},
        {"scenario",
         {"usage: simhost [--dir D] scenario show\n"
          "\n"
          "The scenario the computer runs, every field resolved (docs/scenario.md).\n"}},
    };
    return helps;
}

int Usage(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "simhost: %s: %s\n\n%s", command.c_str(), message.c_str(),
                 Helps().at(command).usage);
    return kExitUsage;
}

// The arguments of one command: its words, and its options with their values.
struct Arguments {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
    bool json = false;
    bool help = false;
};

// Options that take a value; the rest are flags.
bool TakesValue(const std::string& option) {
    static const char* const kValued[] = {"--ssid",    "--bssid",   "--channel", "--frequency",
                                          "--rssi",    "--privacy", "--key",     "--mode",
                                          "--adapter", "--process"};
    for (const char* valued : kValued) {
        if (option == valued) {
            return true;
        }
    }
    return false;
}

std::optional<Arguments> Parse(const std::vector<std::string>& args, std::string& error) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            parsed.json = true;
        } else if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "--clear" || arg == "--timestamps") {
            parsed.options[arg] = "";
        } else if (TakesValue(arg)) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            if (!parsed.options.emplace(arg, args[++i]).second) {
                error = arg + " given twice";
                return std::nullopt;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            error = "unknown option " + arg;  // a negative number is a word (a signal)
            return std::nullopt;
        } else {
            parsed.words.push_back(arg);
        }
    }
    return parsed;
}

std::optional<long> Number(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || value < -1000000000L || value > 4000000000L) {
        return std::nullopt;
    }
    return value;
}

// The network's fields as a scenario file writes them, from the command's options.
std::optional<json> NetworkFields(const Arguments& args, std::string& error) {
    json fields = json::object();
    for (const auto& [option, value] : args.options) {
        if (option == "--ssid") {
            fields["ssid"] = value;
        } else if (option == "--bssid") {
            fields["bssid"] = value;
        } else if (option == "--key") {
            fields["wepKey"] = value;
        } else if (option == "--mode") {
            fields["mode"] = value;
        } else if (option == "--privacy") {
            if (value != "on" && value != "off") {
                error = "--privacy is on or off";
                return std::nullopt;
            }
            fields["privacy"] = value == "on";
        } else if (option == "--channel" || option == "--frequency" || option == "--rssi") {
            std::optional<long> number = Number(value);
            if (!number) {
                error = option + " needs a number, not \"" + value + "\"";
                return std::nullopt;
            }
            const char* key = option == "--channel"     ? "channel"
                              : option == "--frequency" ? "frequencyKhz"
                                                        : "rssi";
            fields[key] = *number;
        } else {
            error = "network: " + option + " is not a network option";
            return std::nullopt;
        }
    }
    return fields;
}

class Control {
  public:
    Control(const std::string& directory, bool asJson) : directory(directory), asJson(asJson) {}

    // Connects to the running computer; false (with the message printed) when none answers.
    bool Connect() {
        simclient::ConnectOptions options;
        options.directory = directory;
        options.startIfAbsent = false;
        simclient::ConnectResult connected = simclient::ConnectToSimhost(options);
        if (!connected.connection) {
            std::fprintf(stderr, "simhost: no simhost is running in %s (%s)\n", directory.c_str(),
                         connected.error.c_str());
            return false;
        }
        connection = std::move(connected.connection);
        return true;
    }

    // Sends a control request and prints its whole output; the exit code.
    template <class Request>
    int Run(const Request& request, bool outputIsJson) {
        std::optional<transport::ControlAnswer> answer = connection->Ask(request);
        if (!answer) {
            return Broken();
        }
        std::string text = answer->text;
        while (text.size() < answer->total) {
            std::optional<transport::ControlAnswer> more =
                connection->Ask(transport::ControlMore{static_cast<std::uint32_t>(text.size())});
            if (!more || more->text.empty()) {
                return Broken();
            }
            text += more->text;
        }
        return Print(answer->ok != 0, text, outputIsJson);
    }

    int Print(bool ok, const std::string& text, bool outputIsJson) {
        if (asJson && !outputIsJson) {
            const nlohmann::json document{{"ok", ok}, {"message", text}};
            std::printf("%s\n",
                        document.dump(2, ' ', false, json::error_handler_t::replace).c_str());
            return ok ? kExitOk : kExitFailed;
        }
        if (!ok) {
            std::fprintf(stderr, "simhost: %s\n", text.c_str());
            return kExitFailed;
        }
        std::fputs(text.c_str(), stdout);
        if (!text.empty() && text.back() != '\n') {
            std::fputc('\n', stdout);
        }
        return kExitOk;
    }

    int Broken() {
        std::fprintf(stderr, "simhost: the simhost in %s went away (%s)\n", directory.c_str(),
                     connection->BrokenReason().c_str());
        return kExitFailed;
    }

    simclient::Connection& Connection() { return *connection; }

  private:
    const std::string directory;
    const bool asJson;
    std::shared_ptr<simclient::Connection> connection;
};

int RunNetwork(Control& control, const std::string& command, const Arguments& args) {
    if (args.words.empty()) {
        return Usage(command, "add, remove or set?");
    }
    const std::string& what = args.words[0];
    std::string error;
    if (what == "remove") {
        if (args.words.size() != 2 || !args.options.empty()) {
            return Usage(command, "remove takes one BSSID and no options");
        }
        if (!control.Connect()) {
            return kExitNoSimhost;
        }
        return control.Run(
            transport::ChangeNetwork{static_cast<std::uint32_t>(NetworkChange::Remove),
                                     args.words[1], "{}"},
            false);
    }
    std::optional<nlohmann::json> fields = NetworkFields(args, error);
    if (!fields) {
        return Usage(command, error);
    }
    if (what == "add") {
        if (args.words.size() != 1) {
            return Usage(command, "add takes options only");
        }
        if (!fields->contains("ssid") || !fields->contains("bssid")) {
            return Usage(command, "add needs --ssid and --bssid");
        }
        if (!control.Connect()) {
            return kExitNoSimhost;
        }
        return control.Run(transport::ChangeNetwork{static_cast<std::uint32_t>(NetworkChange::Add),
                                                    "", fields->dump()},
                           false);
    }
    if (what == "set") {
        if (args.words.size() != 2) {
            return Usage(command, "set takes one BSSID");
        }
        if (fields->contains("bssid")) {
            return Usage(command, "set names the network by its BSSID; --bssid cannot change it");
        }
        if (fields->empty()) {
            return Usage(command, "set needs something to change");
        }
        if (!control.Connect()) {
            return kExitNoSimhost;
        }
        return control.Run(transport::ChangeNetwork{static_cast<std::uint32_t>(NetworkChange::Set),
                                                    args.words[1], fields->dump()},
                           false);
    }
    return Usage(command, "unknown network command " + what);
}

}  // namespace

bool IsControlCommand(const std::string& command) {
    return Helps().count(command) != 0;
}

int ControlMain(const std::string& directory, const std::string& command,
                const std::vector<std::string>& rawArgs) {
    std::string error;
    std::optional<Arguments> parsed = Parse(rawArgs, error);
    if (!parsed) {
        return Usage(command, error);
    }
    const Arguments& args = *parsed;
    if (args.help) {
        std::fputs(Helps().at(command).usage, stdout);
        return kExitOk;
    }
    Control control(directory, args.json);
    const auto connect = [&] { return control.Connect(); };
    const auto noOptions = [&] { return args.options.empty(); };

    if (command == "status" || command == "scenario") {
        if (!noOptions() || (command == "status" && !args.words.empty()) ||
            (command == "scenario" && (args.words.size() != 1 || args.words[0] != "show"))) {
            return Usage(command, command == "status" ? "takes only --json" : "scenario show?");
        }
        if (!connect()) {
            return kExitNoSimhost;
        }
        if (command == "scenario") {
            return control.Run(transport::ShowScenario{}, true);
        }
        return control.Run(transport::ShowStatus{static_cast<std::uint8_t>(args.json ? 1 : 0)},
                           args.json);
    }
    if (command == "plug" || command == "unplug") {
        if (args.words.size() != 1 || !noOptions()) {
            return Usage(command, "name one adapter");
        }
        if (!connect()) {
            return kExitNoSimhost;
        }
        return control.Run(
            transport::PlugAdapter{args.words[0], static_cast<std::uint8_t>(command == "plug")},
            false);
    }
    if (command == "network") {
        return RunNetwork(control, command, args);
    }
    if (command == "signal") {
        std::optional<long> dbm = args.words.size() == 2 ? Number(args.words[1]) : std::nullopt;
        if (!dbm || !noOptions()) {
            return Usage(command, "name an adapter or BSSID and a signal in dBm");
        }
        if (!connect()) {
            return kExitNoSimhost;
        }
        return control.Run(transport::SetSignal{args.words[0], static_cast<std::int32_t>(*dbm)},
                           false);
    }
    if (command == "trace") {
        transport::ShowTrace request{static_cast<std::uint8_t>(args.json ? 1 : 0), 0, "", 0};
        for (const auto& [option, value] : args.options) {
            if (option == "--clear") {
                request.clear = 1;
            } else if (option == "--adapter") {
                request.adapter = value;
            } else if (option == "--process") {
                std::optional<long> pid = Number(value);
                if (!pid || *pid <= 0) {
                    return Usage(command, "--process needs a process id");
                }
                request.process = static_cast<std::uint32_t>(*pid);
            } else {
                return Usage(command, option + " is not a trace option");
            }
        }
        if (!args.words.empty()) {
            return Usage(command, "unexpected argument " + args.words[0]);
        }
        if (!connect()) {
            return kExitNoSimhost;
        }
        return control.Run(request, args.json);
    }
    if (command == "inject") {
        const bool timestamps = args.options.count("--timestamps") != 0;
        if (args.words.size() != 2 || args.options.size() != (timestamps ? 1u : 0u)) {
            return Usage(command, "name an adapter and a pcap file");
        }
        // The daemon runs elsewhere: it gets the file's full path.
        std::string path = args.words[1];
        if (path.front() != '/') {
            char cwd[4096];
            if (::getcwd(cwd, sizeof(cwd)) != nullptr) {
                path = std::string(cwd) + "/" + path;
            }
        }
        if (::access(path.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "simhost: inject: cannot read %s\n", path.c_str());
            return kExitFailed;
        }
        if (!connect()) {
            return kExitNoSimhost;
        }
        return control.Run(transport::InjectFrames{args.words[0], path, timestamps}, false);
    }
    if (command == "power") {
        if (args.words.size() != 1 || args.words[0] != "resume" || !noOptions()) {
            return Usage(command, "power resume?");
        }
        if (!connect()) {
            return kExitNoSimhost;
        }
        std::optional<std::uint32_t> windows = simclient::PowerResume(control.Connection());
        if (!windows) {
            return control.Broken();
        }
        return control.Print(true, "resumed: " + std::to_string(*windows) + " windows told", false);
    }
    return Usage(command, "not a control command");
}

}  // namespace simhost
