// fxcap end to end: simhost serves a computer with one AX10 in a temporary directory; fxcap
// captures from that adapter with a filter expression while `simhost inject` replays a pcap
// file into it; tcpdump reading fxcap's file shows the same frames as tcpdump reading the
// original with the same expression.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "spawn_program.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMac = "00:0A:1B:2C:3D:4E";
constexpr const char* kExpression = "udp port 53 or arp";

struct Ran {
    int code = -1;
    std::string output;  // stdout and stderr
};

// Waits for a program to end, at most `limit` of real time (the programs are other processes:
// there is no clock to advance); a program past the limit is killed.
int WaitFor(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FxcapEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "fxcap-e2e-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // fxcap reaches this computer, and never starts one of its own elsewhere.
        ::setenv("SIMHOST_DIR", dir.c_str(), 1);
        ::setenv("SIMHOST_BIN", SIMHOST_BIN, 1);
    }
    void TearDown() override {
        if (serving) {
            Run({SIMHOST_BIN, "--dir", dir, "stop"});
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    Ran Run(std::vector<std::string> args) {
        const std::string output = dir + "/run.out";
        Ran ran;
        const pid_t pid = SpawnProgram(std::move(args), output);
        if (pid > 0) {
            ran.code = WaitFor(pid, 60s);
        }
        ran.output = ReadTextFile(output);
        return ran;
    }

    std::string dir;
    bool serving = false;
};

// Ethernet frames of several kinds and lengths, as a capture of a busy segment would have
// them: DNS queries, NTP, web traffic and ARP, in turn.
void WriteTrafficFile(const std::string& path) {
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
    pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
    ASSERT_NE(dumper, nullptr) << pcap_geterr(dead);
    const std::uint8_t dst[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    const std::uint8_t src[6] = {0x02, 0x10, 0x00, 0x00, 0x00, 0x01};
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint8_t> frame(dst, dst + 6);
        frame.insert(frame.end(), src, src + 6);
        const int kind = i % 4;
        if (kind == 3) {  // ARP who-has 10.0.0.(i) tell 10.0.0.2
            frame.insert(frame.end(), {0x08, 0x06, 0, 1, 8, 0, 6, 4, 0, 1});
            frame.insert(frame.end(), src, src + 6);
            frame.insert(frame.end(),
                         {10, 0, 0, 2, 0, 0, 0, 0, 0, 0, 10, 0, 0, static_cast<std::uint8_t>(i)});
            frame.resize(60, 0);
        } else {
            const std::uint8_t protocol = kind == 2 ? 6 : 17;
            const std::uint16_t port = kind == 0 ? 53 : kind == 1 ? 123 : 80;
            const std::size_t payload = 20 + static_cast<std::size_t>(i) * 35;
            const std::size_t ipLength = 20 + (protocol == 6 ? 20 : 8) + payload;
            frame.insert(frame.end(), {0x08,
                                       0x00,
                                       0x45,
                                       0,
                                       static_cast<std::uint8_t>(ipLength >> 8),
                                       static_cast<std::uint8_t>(ipLength),
                                       0,
                                       0,
                                       0,
                                       0,
                                       64,
                                       protocol,
                                       0,
                                       0,
                                       10,
                                       0,
                                       0,
                                       2,
                                       10,
                                       0,
                                       0,
                                       1});
            frame.insert(frame.end(),
                         {0xC0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(port >> 8),
                          static_cast<std::uint8_t>(port)});
            frame.resize(frame.size() + (protocol == 6 ? 16 : 4), 0);
            if (protocol == 6) {
                frame[14 + 20 + 12] = 0x50;  // data offset 5
                frame[14 + 20 + 13] = 0x02;  // SYN
            }
            for (std::size_t b = 0; b < payload; ++b) {
                frame.push_back(static_cast<std::uint8_t>(b + i));
            }
        }
        pcap_pkthdr header{};
        header.ts.tv_sec = 1700000000 + i;
        header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
        pcap_dump(reinterpret_cast<u_char*>(dumper), &header, frame.data());
    }
    pcap_dump_close(dumper);
    pcap_close(dead);
}

// The first program on a new directory starts the computer, and gets its answer only once the
// computer is fully up: its adapter is listed on the first run, not only from the second on.
TEST_F(FxcapEndToEnd, TheFirstRunOnANewDirectoryStartsTheComputerAndListsItsAdapter) {
    const Ran listed = Run({FXCAP_BIN, "-D"});
    serving = true;
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_NE(listed.output.find(kMac), std::string::npos) << listed.output;
}

TEST_F(FxcapEndToEnd, CapturedFramesMatchTcpdumpsReadingOfTheOriginal) {
    ASSERT_TRUE(std::filesystem::exists(TCPDUMP_BIN))
        << "tcpdump is missing (scripts/install-deps)";
    const std::string scenario = dir + "/scenario-in.json";
    std::ofstream(scenario) << R"({"os": {"name": "xp", "servicePack": 2},
        "adapters": [{"model": "AX10", "mac": ")"
                            << kMac
                            << R"(", "deviceName": "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}"}]})";
    const std::string original = dir + "/traffic.pcap";
    WriteTrafficFile(original);

    const Ran serve = Run({SIMHOST_BIN, "--dir", dir, "serve", "--scenario", scenario, "--detach"});
    ASSERT_EQ(serve.code, 0) << serve.output;
    serving = true;

    // What the computer offers yet: the inject command, and Ferrox5 started with its service.
    const Ran inject = Run({SIMHOST_BIN, "--dir", dir, "inject", "--help"});
    if (inject.code != 0) {
        GTEST_SKIP() << "simhost has no `inject` command yet (simhost inject --help: "
                     << inject.output << ")";
    }
    const Ran listed = Run({FXCAP_BIN, "-D"});
    if (listed.code != 0 || listed.output.find(kMac) == std::string::npos) {
        GTEST_SKIP() << "the daemon does not run Ferrox5 for its service yet, so fxcap sees no "
                        "adapter (fxcap -D: "
                     << listed.output << ")";
    }

    const Ran expected = Run({TCPDUMP_BIN, "-nn", "-t", "-r", original, kExpression});
    ASSERT_EQ(expected.code, 0) << expected.output;
    std::istringstream lines(expected.output);
    std::string line;
    std::vector<std::string> expectedFrames;
    while (std::getline(lines, line)) {
        if (line.rfind("reading from file", 0) != 0 && !line.empty()) {
            expectedFrames.push_back(line);
        }
    }
    ASSERT_EQ(expectedFrames.size(), 20u) << expected.output;

    const std::string captured = dir + "/captured.pcap";
    const std::string fxcapOutput = dir + "/fxcap.out";
    const pid_t fxcap =
        SpawnProgram({FXCAP_BIN, "-i", kMac, "-w", captured, "-c",
                      std::to_string(expectedFrames.size()), "-G", "60", kExpression},
                     fxcapOutput);
    ASSERT_GT(fxcap, 0);
    const auto listeningBy = std::chrono::steady_clock::now() + 30s;
    while (ReadTextFile(fxcapOutput).find("listening on") == std::string::npos &&
           std::chrono::steady_clock::now() < listeningBy) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(ReadTextFile(fxcapOutput).find("listening on"), std::string::npos)
        << ReadTextFile(fxcapOutput);

    const Ran replayed = Run({SIMHOST_BIN, "--dir", dir, "inject", kMac, original});
    EXPECT_EQ(replayed.code, 0) << replayed.output;
    ASSERT_EQ(WaitFor(fxcap, 90s), 0) << ReadTextFile(fxcapOutput);
    EXPECT_NE(ReadTextFile(fxcapOutput).find("0 frames lost"), std::string::npos)
        << ReadTextFile(fxcapOutput);

    const Ran got = Run({TCPDUMP_BIN, "-nn", "-t", "-r", captured, kExpression});
    ASSERT_EQ(got.code, 0) << got.output;
    std::vector<std::string> gotFrames;
    std::istringstream gotLines(got.output);
    while (std::getline(gotLines, line)) {
        if (line.rfind("reading from file", 0) != 0 && !line.empty()) {
            gotFrames.push_back(line);
        }
    }
    EXPECT_EQ(gotFrames, expectedFrames);
}

}  // namespace
