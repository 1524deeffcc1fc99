// The whole computer end to end: `simhost serve` in a temporary directory with the built-in
// scenario, two client processes that share an adapter through the packet library and Ferrox5,
// and the control commands (status --json, unplug and plug, trace, inject) doing what they say;
// a client killed with SIGKILL is cleaned up and the next one is served.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

// Drives the built simhost and client binaries as child processes and judges them by exit code,
// output, JSON and log file, with no call into simhost's own code. The fixture starts a detached
// daemon in a fresh temporary directory for each test, and stops it before deleting that
// directory. Control commands and client runs both pass through RunProgram, which points the child
// at the directory and blocks until it ends. A client that must stay alive therefore runs on a
// second thread, and its pid is handed out early so that the test can kill it.
extern char** environ;

namespace {

using nlohmann::json;

// One adapter under its two identities, device name and MAC address. Both must match the built-in
// scenario, because the fixture starts the daemon without --scenario.
constexpr const char* kAdapter = "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}";
constexpr const char* kMac = "00:0A:1B:2C:3D:4E";

// The code stays -1 unless the child exits by itself, so death by a signal never looks like an
// exit code.
struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end with SIMHOST_DIR set to `directory`.
Ran RunProgram(const std::string& directory, std::vector<std::string> args,
               pid_t* started = nullptr) {
    int out[2];
    int err[2];
    // Close-on-exec matters because tests may spawn from two threads: a write end leaked into
    // another child would keep the reader here from reaching end of file. The dup2 copies made for
    // descriptors 1 and 2 do survive the exec.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> env = {"SIMHOST_DIR=" + directory,
                                    std::string("SIMHOST_BIN=") + SIMHOST_BIN};
    // Inherited SIMHOST_ variables are dropped, so a setting in the developer's shell can neither
    // duplicate nor override the two entries above.
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "SIMHOST_", 8) != 0) {
            env.emplace_back(*e);
        }
    }
    // These arrays only point into the strings of args and env, so neither vector may change
    // between here and the spawn. Both arrays must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be a path to the program.
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // Stored before the reads below block: a hold client ends only when it is killed, and the
    // killer needs its pid while this call is still waiting.
    if (started != nullptr) {
        *started = pid;
    }
    Ran ran;
    // Reads until each holder of the write end has closed it, which is why the parent's own copies
    // are closed first. A detached daemon that kept this output open would stall the call.
    auto drain = [](int fd, std::string& into) {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof(chunk))) > 0) {
            into.append(chunk, static_cast<std::size_t>(n));
        }
        ::close(fd);
    };
    // Both pipes are emptied at once. Read one after the other, a child that filled the stderr
    // pipe would block and never close stdout. Each thread appends to its own string, and the join
    // comes before the result is used.
    std::thread errors([&] { drain(err[0], ran.err); });
    drain(out[0], ran.out);
    errors.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// Every test gets its own daemon and directory, so trace entries, added networks and plug state do
// not carry over from one test to the next.
class WholeComputerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/simhost-whole-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        // Returns once the launching process has exited. A failed start is a fatal assertion here,
        // so the test body is skipped, while TearDown still runs.
        const Ran served = Simhost({"serve", "--detach"});
        ASSERT_EQ(served.code, 0) << served.err;
    }
    void TearDown() override {
        // The daemon is stopped while its directory still exists, since --dir is how the stop
        // command finds it.
        Simhost({"stop"});
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    Ran Simhost(std::vector<std::string> args) {
        args.insert(args.begin(), {SIMHOST_BIN, "--dir", directory});
        return RunProgram(directory, args);
    }
    Ran Client(std::vector<std::string> args, pid_t* pid = nullptr) {
        args.insert(args.begin(), CLIENT_BIN);
        return RunProgram(directory, args, pid);
    }
    // Parsing is done without exceptions: bad output yields a discarded value, which is not an
    // object, so the caller's check fails instead of the test throwing.
    json Status() {
        const Ran status = Simhost({"status", "--json"});
        EXPECT_EQ(status.code, 0) << status.err;
        return json::parse(status.out, nullptr, false);
    }

    std::string directory;
};

TEST_F(WholeComputerTest, StatusReportsTheComputerItsAdapterNetworksAndServices) {
    const json status = Status();
    ASSERT_TRUE(status.is_object());
    EXPECT_EQ(status["os"]["name"], "xp");
    EXPECT_EQ(status["os"]["servicePack"], 2);
    ASSERT_EQ(status["adapters"].size(), 1u);
    const json& adapter = status["adapters"][0];
    EXPECT_EQ(adapter["name"], kAdapter);
    EXPECT_EQ(adapter["model"], "AX10");
    EXPECT_EQ(adapter["mac"], kMac);
    EXPECT_EQ(adapter["plugged"], true);
    // Only the presence of these fields is checked, so the result does not depend on whether the
    // adapter has associated yet.
    for (const char* field : {"radio", "associated", "ssid", "bssid", "channel"}) {
        EXPECT_TRUE(adapter.contains(field)) << field;
    }
    ASSERT_FALSE(status["networks"].empty());
    for (const char* field : {"ssid", "bssid", "channel", "rssi", "privacy", "mode"}) {
        EXPECT_TRUE(status["networks"][0].contains(field)) << field;
    }
    // Name and state must match in the same entry, wherever it stands in the list.
    bool ferrox5 = false;
    for (const json& service : status["services"]) {
        ferrox5 = ferrox5 || (service["name"] == "Ferrox5" && service["state"] == "running");
    }
    EXPECT_TRUE(ferrox5);
}

TEST_F(WholeComputerTest, TwoProcessesShareTheAdapterAndTheTraceNamesWhoAsked) {
    pid_t setter = 0;
    const Ran set = Client({"set", kAdapter, "1234"}, &setter);
    ASSERT_EQ(set.code, 0) << set.err;
    const Ran got = Client({"get", kAdapter});
    ASSERT_EQ(got.code, 0) << got.err;
    EXPECT_EQ(got.out, "1234\n");

    // The setter has already exited and been reaped, so the trace must outlive the process it
    // names. The filter leaves out the get client, and exactly one entry means that opening the
    // adapter records nothing under this pid.
    const Ran trace = Simhost({"trace", "--json", "--process", std::to_string(setter)});
    ASSERT_EQ(trace.code, 0) << trace.err;
    const json entries = json::parse(trace.out)["entries"];
    ASSERT_EQ(entries.size(), 1u) << trace.out;
    EXPECT_EQ(entries[0]["type"], "set");
    EXPECT_EQ(entries[0]["oid"], "0x0D01020A");
    // The four bytes of the value in little-endian order: 1234 is 0x000004D2, hence d2 04 00 00.
    EXPECT_EQ(entries[0]["data"], "d2040000");

    EXPECT_EQ(Simhost({"trace", "--clear"}).code, 0);
    EXPECT_TRUE(json::parse(Simhost({"trace", "--json"}).out)["entries"].empty());
}

TEST_F(WholeComputerTest, UnplugTakesTheAdapterAwayAndPlugBringsItBack) {
    const Ran unplugged = Simhost({"unplug", kMac});
    ASSERT_EQ(unplugged.code, 0) << unplugged.err;
    EXPECT_EQ(Status()["adapters"][0]["plugged"], false);
    EXPECT_NE(Client({"get", kAdapter}).code, 0);
    // Unplugging twice is an error, not a silent success. The adapter is named by MAC here and by
    // device name in the plug command below, so both forms are exercised.
    EXPECT_EQ(Simhost({"unplug", kMac}).code, 1);

    ASSERT_EQ(Simhost({"plug", kAdapter}).code, 0);
    EXPECT_EQ(Status()["adapters"][0]["plugged"], true);
    EXPECT_EQ(Client({"get", kAdapter}).code, 0);
    EXPECT_EQ(Simhost({"plug", "00:00:00:00:00:01"}).code, 1);
}

// A classic little-endian pcap file of Ethernet frames of the given lengths.
void WritePcap(const std::string& path, const std::vector<std::size_t>& lengths) {
    std::ofstream file(path, std::ios::binary);
    auto put32 = [&](std::uint32_t value) { file.write(reinterpret_cast<char*>(&value), 4); };
    auto put16 = [&](std::uint16_t value) { file.write(reinterpret_cast<char*>(&value), 2); };
    // The global header takes 24 bytes: magic, version 2.4, two zero fields, the snapshot length
    // and link type 1 for Ethernet.
    put32(0xA1B2C3D4);
    put16(2);
    put16(4);
    put32(0);
    put32(0);
    put32(65535);
    put32(1);
    for (std::size_t length : lengths) {
        put32(0);
        put32(0);
        // Captured and original length are equal, so no record counts as truncated.
        put32(static_cast<std::uint32_t>(length));
        put32(static_cast<std::uint32_t>(length));
        file.write(std::string(length, '\x5A').data(), static_cast<std::streamsize>(length));
    }
}

TEST_F(WholeComputerTest, InjectReplaysTheCaptureIntoTheAdapter) {
    const std::string pcap = directory + "/frames.pcap";
    // 60 and 1514 bytes are the usual smallest and largest Ethernet frames without their checksum.
    // 8 bytes cannot hold the 14-byte Ethernet header, which gives the expected two injected and
    // one skipped.
    WritePcap(pcap, {60, 1514, 8});
    const Ran injected = Simhost({"inject", kMac, pcap, "--json"});
    ASSERT_EQ(injected.code, 0) << injected.err;
    const json answer = json::parse(injected.out);
    EXPECT_EQ(answer["ok"], true);
    EXPECT_NE(answer["message"].get<std::string>().find("injected 2 frames (1 records skipped"),
              std::string::npos)
        << answer;

    ASSERT_EQ(Simhost({"unplug", kMac}).code, 0);
    const Ran refused = Simhost({"inject", kMac, pcap});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("is not plugged"), std::string::npos) << refused.err;
    EXPECT_EQ(Simhost({"inject", kMac, directory + "/none.pcap"}).code, 1);
}

TEST_F(WholeComputerTest, AKilledClientIsCleanedUpAndTheNextOneIsServed) {
    pid_t holder = 0;
    // Client returns only when the hold process dies, so it needs a thread of its own.
    std::thread hold([&] { Client({"hold", kAdapter}, &holder); });
    // One ten-second limit covers both waits below, for the connection and for the disconnection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string log = directory + "/simhost.log";
    auto logHas = [&](const std::string& text) {
        std::ifstream file(log);
        std::stringstream all;
        all << file.rdbuf();
        return all.str().find(text) != std::string::npos;
    };
    // The pid is tested first, so the log is not searched for a process 0. With the pid directly
    // before the word, "connected" cannot match a "disconnected" line, nor one pid the start of a
    // longer one.
    while ((holder == 0 || !logHas("process " + std::to_string(holder) + " connected")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Needed before the kill: signalling pid 0 would hit the test's own process group.
    ASSERT_NE(holder, 0);
    ::kill(holder, SIGKILL);
    // The client's death closes its pipes, which ends the reads in RunProgram and lets the thread
    // finish.
    hold.join();
    while (!logHas("process " + std::to_string(holder) + " disconnected") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(logHas("process " + std::to_string(holder) + " disconnected"));
    const Ran next = Client({"set", kAdapter, "77"});
    EXPECT_EQ(next.code, 0) << next.err;
}

TEST_F(WholeComputerTest, ControlCommandsRefuseBadArgumentsAndAMissingComputer) {
    // Exit code 2 marks a command line refused for its form, 1 a well-formed request that could
    // not be carried out. The large numbers are 2^32 + 1000 and 2^32 + 1, which would become 1000
    // and 1 if cut to 32 bits.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"signal", kMac}, 2, "DBM is required"},
        {{"network", "add", "--ssid", "X"}, 2, "--bssid is required"},
        {{"trace", "--process", "none"}, 2, "--process"},
        {{"--bogus"}, 2, "not expected: --bogus"},
        {{"serve", "--scenario"}, 2, "--scenario: 1 required F missing"},
        // Numbers past an int are refused, not wrapped onto another control or row.
        {{"ui", "select", "W", "4294968296", "0"},
         2,
         "numeric id (0 to 65535), not \"4294968296\""},
        {{"ui", "click", "W", "5", "--item", "4294967297"}, 2, "--item: Value 4294967297 not"},
        {{"inject", kMac, directory}, 1, "a directory, not a capture file"},
        {{"network", "add", "--ssid", "Mine", "--bssid", kMac, "--channel", "1"},
         1,
         "is the MAC address of adapter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Ran ran = Simhost(c.args);
        EXPECT_EQ(ran.code, c.code) << ran.err;
        EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    }
    const Ran help = Simhost({"inject", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: simhost inject"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Exit codes: 0 done"), std::string::npos) << help.out;
    // Calls RunProgram directly because Simhost would insert the fixture's own directory. A status
    // query with no daemon there gives code 4 and must not create a socket.
    const Ran missing =
        RunProgram(directory, {SIMHOST_BIN, "--dir", directory + "/none", "status"});
    EXPECT_EQ(missing.code, 4);
    EXPECT_FALSE(std::filesystem::exists(directory + "/none/simhost.sock"));

    // A directory whose socket path cannot fit is refused before anything is made in it.
    const std::string tooLong = directory + "/" + std::string(120, 'd');
    const Ran serve = RunProgram(directory, {SIMHOST_BIN, "--dir", tooLong, "serve"});
    EXPECT_EQ(serve.code, 2);
    EXPECT_NE(serve.err.find("is too long"), std::string::npos) << serve.err;
    EXPECT_FALSE(std::filesystem::exists(tooLong));
}

// SSIDs are bytes: one that is no UTF-8, or holds a NUL, goes through the commands and comes
// back exactly in JSON (as hex beside the text) and escaped in the text report.
TEST_F(WholeComputerTest, SsidsOfAnyBytesGoThroughTheControlCommands) {
    const std::string bssid = "02:10:00:00:00:31";
    const Ran added = Simhost(
        {"network", "add", "--ssid", "Caf\xe9\xff", "--bssid", bssid, "--channel", "6", "--json"});
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(json::parse(added.out)["ok"], true);
    // Returns a copy, as the status passed in is usually a temporary. An absent network gives
    // null, which equals none of the expected strings.
    const auto network = [&](const json& status) {
        for (const json& entry : status["networks"]) {
            if (entry["bssid"] == bssid) {
                return entry;
            }
        }
        return json();
    };
    // The bytes of "Caf" followed by e9 and ff; ff never occurs in UTF-8, so the hex form must
    // appear.
    EXPECT_EQ(network(Status())["ssidHex"], "436166e9ff");
    EXPECT_FALSE(network(Status())["ssid"].get<std::string>().empty());

    ASSERT_EQ(Simhost({"network", "set", bssid, "--ssid-hex", "41004209"}).code, 0);
    const Ran text = Simhost({"status"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("\"A\\x00B\\x09\"  " + bssid), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("services:"), std::string::npos) << "the report goes on after a NUL";
    // The explicit length of 4 keeps the bytes after the NUL, where a plain literal would stop at
    // "A".
    EXPECT_EQ(network(Status())["ssid"], std::string("A\0B\t", 4)) << "UTF-8, so no hex";

    // A text SSID replaces the hex one; the other way round as well.
    ASSERT_EQ(Simhost({"network", "set", bssid, "--ssid", "Plain"}).code, 0);
    EXPECT_EQ(network(Status())["ssid"], "Plain");
    EXPECT_FALSE(network(Status()).contains("ssidHex"));
    const Ran set = Simhost({"network", "set", bssid, "--ssid", "\xff"});
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(network(Status())["ssidHex"], "ff");
    // A single hex digit is half a byte, so it is refused.
    EXPECT_EQ(Simhost({"network", "set", bssid, "--ssid-hex", "4"}).code, 1);
}

}  // namespace
