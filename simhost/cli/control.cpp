/*
 * Defines the commands that talk to a running computer and carries out their requests. While the
 * command line is parsed, options fill one shared Values object and the chosen command's callback
 * stores an Action. When that Action runs, it opens a connection through Control, sends its
 * request and prints the answer as text or JSON. Most commands go through the free function Ask;
 * `power resume` drives Control itself, and `inject` checks its file before connecting.
 */
#include "simhost/cli/control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "cmdline/cmdline.h"
#include "scenario/scenario_values.h"
#include "simclient/desktop_control.h"
#include "simclient/simhost_process.h"
#include "simhost/daemon/computer_endpoint.h"
#include "simhost/daemon/lifecycle.h"

namespace simhost {

using nlohmann::json;

namespace {

constexpr int kExitNoSimhost = kExitNotRunning;

// Holds the connection for one command and the way its result is printed. Connect must have
// returned true before Run, Broken or Connection is called, since all three dereference the
// pointer it sets.
class Control {
  public:
    Control(const std::string& directory, bool asJson) : directory(directory), asJson(asJson) {}

    // Connects to the running computer; false (with the message printed) when none answers.
    bool Connect() {
        // Null stands for no running computer; callers turn it into kExitNoSimhost, apart from the
        // kExitFailed of a connection lost later.
        connection = ConnectToRunningSimhost(directory);
        return connection != nullptr;
    }

    // Sends a control request and prints its whole output; the exit code.
    template <class Request>
    int Run(const Request& request, bool outputIsJson) {
        // No answer at all means the connection broke. A refusal is an answer whose ok is zero,
        // and it goes through Print like a success.
        std::optional<transport::ControlAnswer> answer = connection->Ask(request);
        if (!answer) {
            return Broken();
        }
        std::string text = answer->text;
        // A long answer arrives in pieces. `total` is its full length, and each further request
        // names the offset already reached: with 1000 of 2500 bytes read, the next one asks from
        // 1000.
        while (text.size() < answer->total) {
            std::optional<transport::ControlAnswer> more =
                connection->Ask(transport::ControlMore{static_cast<std::uint32_t>(text.size())});
            // An empty piece makes no progress and would keep this loop running forever, so it is
            // treated like a lost connection.
            if (!more || more->text.empty()) {
                return Broken();
            }
            text += more->text;
        }
        // Success is judged by the first answer alone; the later pieces only add text.
        return Print(answer->ok != 0, text, outputIsJson);
    }

    // `outputIsJson` says that the text is JSON already. Only with --json and plain text is it
    // wrapped in an object with "ok" and "message", which goes to stdout even for a refusal; the
    // exit code still tells the two apart. In the other cases a refusal goes to stderr as plain
    // text.
    int Print(bool ok, const std::string& text, bool outputIsJson) {
        if (asJson && !outputIsJson) {
            // The text may hold bytes that are not UTF-8, such as those of an SSID. The replace
            // handler puts a substitute character there, where the default handler would make dump
            // throw.
            const nlohmann::json document{{"ok", ok}, {"message", text}};
            std::printf("%s\n",
                        document.dump(2, ' ', false, json::error_handler_t::replace).c_str());
            return ok ? kExitOk : kExitFailed;
        }
        if (!ok) {
            std::fprintf(stderr, "simhost: %s\n", text.c_str());
            return kExitFailed;
        }
        // Written by length, so a zero byte inside the text does not cut it short. A newline is
        // added only when the text lacks one, and an empty text prints nothing.
        std::fwrite(text.data(), 1, text.size(), stdout);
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
    // Null until Connect succeeds.
    std::shared_ptr<simclient::Connection> connection;
};

// What the command line gave; one set per run, shared by the commands' callbacks.
struct Values {
    bool json = false;
    std::string adapter;  // plug, unplug, signal, inject: the adapter (or BSSID) named
    std::string bssid;    // network remove and set
    std::int32_t dbm = 0;
    std::string file;
    // network add and set
    std::string ssid, ssidHex, newBssid, key, mode, privacy;
    std::int64_t channel = 0, frequency = 0, rssi = 0;
    // Holds the options of both `network add` and `network set`, so most names appear twice. Only
    // the command actually given has options with a count above zero.
    std::vector<CLI::Option*> networkOptions;
    // trace
    bool clear = false;
    // inject
    bool timestamps = false;
    std::string traceAdapter;
    // Zero can only mean that --process was absent, because the option accepts values from 1
    // upwards.
    std::uint32_t process = 0;
};

// Runs `request` against the computer of the directory, connecting first.
template <class Request>
int Ask(const std::string& directory, bool asJson, const Request& request, bool outputIsJson) {
    // The connection lives only as long as this call, so each command opens its own.
    Control control(directory, asJson);
    if (!control.Connect()) {
        return kExitNoSimhost;
    }
    return control.Run(request, outputIsJson);
}

// True when the network option `name` (without its dashes) was given.
bool Given(const Values& values, const char* name) {
    for (const CLI::Option* option : values.networkOptions) {
        // A name that matches with a count of zero must not end the search: it may be the option
        // of `add` while the user ran `set`, whose option comes later in the list.
        if (option->check_lname(name) && option->count() > 0) {
            return true;
        }
    }
    return false;
}

// The network's fields as a scenario file writes them, from the options given. An SSID that is
// no UTF-8 cannot be a JSON string: it travels as hex (docs/control.md).
json NetworkFields(const Values& values) {
    // Starts as an empty object, not a default json value, which would be null: fields.empty() and
    // the "{}" it dumps both rely on that. Fields are chosen by whether their option was given,
    // since a channel of 0 in Values could equally be the default.
    json fields = json::object();
    const auto given = [&](const char* name) { return Given(values, name); };
    if (given("ssid")) {
        if (scenario_file::IsUtf8(values.ssid)) {
            fields["ssid"] = values.ssid;
        } else {
            fields["ssidHex"] = scenario_file::FormatHex({values.ssid.begin(), values.ssid.end()});
        }
    }
    if (given("ssid-hex")) {
        fields["ssidHex"] = values.ssidHex;
    }
    if (given("bssid")) {
        fields["bssid"] = values.newBssid;
    }
    if (given("channel")) {
        fields["channel"] = values.channel;
    }
    if (given("frequency")) {
        fields["frequencyKhz"] = values.frequency;
    }
    if (given("rssi")) {
        fields["rssi"] = values.rssi;
    }
    if (given("privacy")) {
        // The option's check lets only "on" and "off" through, so anything but "on" here is "off".
        fields["privacy"] = values.privacy == "on";
    }
    if (given("key")) {
        fields["wepKey"] = values.key;
    }
    if (given("mode")) {
        fields["mode"] = values.mode;
    }
    return fields;
}

// The options of `network add` and `network set`.
void AddNetworkOptions(CLI::App& command, Values& values, bool withBssid) {
    // Appends to the shared list, as this runs once for `add` and once for `set`.
    auto& options = values.networkOptions;
    CLI::Option* ssid = command.add_option("--ssid", values.ssid, "the SSID, up to 32 bytes");
    CLI::Option* ssidHex =
        command.add_option("--ssid-hex", values.ssidHex, "the SSID's bytes as hex digits")
            ->type_name("HEX");
    // The exclusion works both ways in CLI11, so NetworkFields never sees both options and
    // "ssidHex" has a single source.
    ssid->excludes(ssidHex);
    options.insert(options.end(), {ssid, ssidHex});
    // Only `add` takes --bssid. `set` names its network by the positional BSSID, which is kept in
    // another field of Values, so its fields never contain "bssid" and the two cannot be confused.
    if (withBssid) {
        options.push_back(command.add_option("--bssid", values.newBssid, "the network's BSSID")
                              ->type_name("B")
                              ->required());
    }
    CLI::Option* channel =
        command.add_option("--channel", values.channel, "the channel")->type_name("N");
    CLI::Option* frequency =
        command.add_option("--frequency", values.frequency, "or its centre frequency in kHz")
            ->type_name("KHZ");
    // Either one places the network in the band; giving both is a parse error, so they cannot
    // contradict each other.
    channel->excludes(frequency);
    options.insert(options.end(), {channel, frequency});
    options.push_back(
        command.add_option("--rssi", values.rssi, "the signal in dBm")->type_name("DBM"));
    options.push_back(command.add_option("--privacy", values.privacy, "WEP privacy")
                          ->check(CLI::IsMember({"on", "off"})));
    options.push_back(command.add_option("--key", values.key, "a WEP key")->type_name("K"));
    options.push_back(command.add_option("--mode", values.mode, "the network's kind")
                          ->check(CLI::IsMember({"infrastructure", "adhoc"})));
}

void AddNetworkCommand(CLI::App& app, const std::shared_ptr<Values>& values, Action& action,
                       const std::string& exitCodes) {
    CLI::App* network = app.add_subcommand("network", "change the networks in the air");
    // Set before its commands are added, which inherit it.
    network->footer(
        "Values follow the scenario file's rules (docs/scenario.md): a key is 5, 13 "
        "or 29\ncharacters or 10, 26 or 58 hex digits and makes the network private; "
        "set changes\nonly what is given.\n\n" +
        exitCodes);
    network->add_flag("--json", values->json, "print {\"ok\", \"message\"}");
    network->require_subcommand(1);

    CLI::App* add = network->add_subcommand("add", "a network in the air");
    AddNetworkOptions(*add, *values, true);
    add->callback([values, &action] {
        // Marking either option as required would rule out the other, so the either-or rule is
        // checked here. The callback runs during parsing, so the throw counts as a parse error and
        // nothing is sent.
        if (!Given(*values, "ssid") && !Given(*values, "ssid-hex")) {
            throw CLI::RequiredError("--ssid or --ssid-hex");
        }
        const json fields = NetworkFields(*values);
        // The fields are copied into the action, which runs only after parsing has finished.
        action = [values, fields](const std::string& directory) {
            // The request's own BSSID stays empty, because the new network's BSSID travels inside
            // the fields.
            return Ask(directory, values->json,
                       transport::ChangeNetwork{static_cast<std::uint32_t>(NetworkChange::Add), "",
                                                fields.dump()},
                       false);
        };
    });

    CLI::App* remove = network->add_subcommand("remove", "take a network away");
    remove->add_option("BSSID", values->bssid, "the network's BSSID")->required();
    remove->callback([values, &action] {
        action = [values](const std::string& directory) {
            return Ask(directory, values->json,
                       transport::ChangeNetwork{static_cast<std::uint32_t>(NetworkChange::Remove),
                                                values->bssid, "{}"},
                       false);
        };
    });

    CLI::App* set = network->add_subcommand("set", "change what is given of a network");
    set->add_option("BSSID", values->bssid, "the network's BSSID")->required();
    AddNetworkOptions(*set, *values, false);
    set->callback([values, &action] {
        const json fields = NetworkFields(*values);
        // `set B --channel 6` yields {"channel":6} and goes on; `set B` alone yields an empty
        // object and is refused here, before any connection is made.
        if (fields.empty()) {
            throw CLI::ValidationError("set needs something to change");
        }
        action = [values, fields](const std::string& directory) {
            return Ask(directory, values->json,
                       transport::ChangeNetwork{static_cast<std::uint32_t>(NetworkChange::Set),
                                                values->bssid, fields.dump()},
                       false);
        };
    });
}

// The full path the daemon (which runs elsewhere) reads, once it is known to be a readable
// file; nothing, with the message said, otherwise.
std::optional<std::string> CaptureFile(const std::string& given) {
    const std::string path = AbsolutePath(given);
    struct stat status {};
    const char* problem = nullptr;
    // If stat fails, access is not called, so errno belongs to the call that failed and is read
    // before anything else can change it. stat follows symbolic links, so a link to a regular file
    // passes the checks below.
    if (::stat(path.c_str(), &status) != 0 || ::access(path.c_str(), R_OK) != 0) {
        problem = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        problem = "a directory, not a capture file";
    } else if (!S_ISREG(status.st_mode)) {
        problem = "not a regular file";
    }
    if (problem != nullptr) {
        std::fprintf(stderr, "simhost: inject: cannot read %s: %s\n", path.c_str(), problem);
        return std::nullopt;
    }
    return path;
}

}  // namespace

void AddControlCommands(CLI::App& app, Action& action) {
    // The options hold plain references into this object, which must therefore live until parsing
    // is done. The callbacks capture the shared pointer and so keep it alive after this function
    // returns.
    auto values = std::make_shared<Values>();
    const std::string exitCodes = cmdline::ExitCodes({{0, "done"},
                                                      {1, "the computer refused"},
                                                      {2, "bad arguments"},
                                                      {4, "no simhost running in D"}});
    const auto command = [&](const char* name, const char* description) {
        CLI::App* sub = app.add_subcommand(name, description);
        sub->footer(exitCodes);
        return sub;
    };
    const auto jsonFlag = [&](CLI::App* sub, const char* what) {
        sub->add_flag("--json", values->json, what);
    };

    CLI::App* status = command("status", "the computer, its adapters, networks and services");
    jsonFlag(status, "print the report as JSON (docs/control.md)");
    status->callback([values, &action] {
        action = [values](const std::string& directory) {
            // The flag is used twice: it asks the computer for a JSON report, and it tells Print
            // that the text is JSON already and must not be wrapped.
            return Ask(directory, values->json,
                       transport::ShowStatus{static_cast<std::uint8_t>(values->json ? 1 : 0)},
                       values->json);
        };
    });

    // Both commands bind ADAPTER to the same field, which is harmless as one run takes one
    // command. `plugIn` is captured by value because the loop variable is gone by the time a
    // callback runs.
    for (const bool plugIn : {true, false}) {
        CLI::App* plug = command(plugIn ? "plug" : "unplug",
                                 plugIn ? "plug an adapter in; its driver reads its stored "
                                          "parameters as it starts"
                                        : "pull an adapter out");
        plug->add_option("ADAPTER", values->adapter, "its device name or MAC address")->required();
        jsonFlag(plug, "print {\"ok\", \"message\"}");
        plug->callback([values, plugIn, &action] {
            action = [values, plugIn](const std::string& directory) {
                return Ask(
                    directory, values->json,
                    transport::PlugAdapter{values->adapter, static_cast<std::uint8_t>(plugIn)},
                    false);
            };
        });
    }

    AddNetworkCommand(app, values, action, exitCodes);

    CLI::App* signal =
        command("signal", "set a network's signal, by its BSSID or an adapter associated with it");
    signal->add_option("TARGET", values->adapter, "an adapter or a BSSID")->required();
    signal->add_option("DBM", values->dbm, "the signal, -110 to -10 dBm")->required();
    jsonFlag(signal, "print {\"ok\", \"message\"}");
    signal->callback([values, &action] {
        action = [values](const std::string& directory) {
            // The target goes out as typed; this side does not tell an adapter from a BSSID.
            return Ask(directory, values->json, transport::SetSignal{values->adapter, values->dbm},
                       false);
        };
    });

    CLI::App* trace = command("trace", "the OID requests the adapters received, oldest first");
    trace->add_flag("--clear", values->clear, "empty the trace after showing it");
    trace->add_option("--adapter", values->traceAdapter, "only this adapter's requests")
        ->type_name("A");
    trace->add_option("--process", values->process, "only this process's requests")
        ->type_name("P")
        ->check(CLI::Range(1u, 0xFFFFFFFFu));
    jsonFlag(trace, "print the trace as JSON (docs/trace.md)");
    trace->callback([values, &action] {
        action = [values](const std::string& directory) {
            // As with status, --json selects the format on the computer's side and keeps Print
            // from wrapping the result. Clearing travels in the same request as showing, so the
            // trace needs no second call.
            return Ask(directory, values->json,
                       transport::ShowTrace{static_cast<std::uint8_t>(values->json ? 1 : 0),
                                            static_cast<std::uint8_t>(values->clear ? 1 : 0),
                                            values->traceAdapter, values->process},
                       values->json);
        };
    });

    CLI::App* inject = command(
        "inject", "replay a capture file's frames (pcap or pcapng) into an adapter, as received");
    inject->add_option("ADAPTER", values->adapter, "its device name or MAC address")->required();
    inject->add_option("FILE", values->file, "the capture file")->required();
    inject->add_flag("--timestamps", values->timestamps,
                     "also keep the file's own spacing of the frames (never faster than the link)");
    jsonFlag(inject, "print {\"ok\", \"message\"}");
    inject->callback([values, &action] {
        action = [values](const std::string& directory) {
            // Checked when the action runs, not while parsing, so an unreadable file ends with
            // kExitFailed rather than as a bad argument, and no connection is opened for it.
            const std::optional<std::string> path = CaptureFile(values->file);
            if (!path) {
                return kExitFailed;
            }
            // Only the absolute path is sent, not the file's contents.
            return Ask(
                directory, values->json,
                transport::InjectFrames{values->adapter, *path,
                                        static_cast<std::uint8_t>(values->timestamps ? 1 : 0)},
                false);
        };
    });

    CLI::App* power = command("power", "power events");
    power->require_subcommand(1);
    jsonFlag(power, "print {\"ok\", \"message\"}");
    CLI::App* resume = power->add_subcommand(
        "resume",
        "tell every program's top-level windows that the computer resumed from suspend\n"
        "(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND) and wait until they have run it");
    resume->callback([values, &action] {
        action = [values](const std::string& directory) {
            // Ask does not fit here: PowerResume returns a number of windows, not an answer with
            // text, so the steps of connecting, checking for a lost connection and printing are
            // spelled out.
            Control control(directory, values->json);
            if (!control.Connect()) {
                return kExitNoSimhost;
            }
            std::optional<std::uint32_t> windows = simclient::PowerResume(control.Connection());
            if (!windows) {
                return control.Broken();
            }
            // The sentence is plain text, so --json wraps it: with 3 windows the message is
            // "resumed: 3 windows told".
            return control.Print(true, "resumed: " + std::to_string(*windows) + " windows told",
                                 false);
        };
    });

    CLI::App* scenario = command("scenario", "the scenario in use");
    scenario->require_subcommand(1);
    scenario
        ->add_subcommand("show",
                         "the scenario the computer runs, every field resolved, as "
                         "JSON (docs/scenario.md)")
        ->callback([values, &action] {
            action = [values](const std::string& directory) {
                // There is no --json flag here because the scenario is JSON in any case; it is
                // printed as received, and a refusal goes to stderr.
                return Ask(directory, false, transport::ShowScenario{}, true);
            };
        });
}

}  // namespace simhost
