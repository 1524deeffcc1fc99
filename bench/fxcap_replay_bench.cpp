// The highest rate at which fxcap captures a replay without losing a frame, with the real
// programs: `simhost serve` with one AX10 in a temporary directory, `fxcap -c N -w FILE` on it,
// and `simhost inject --timestamps` of N frames of 82 bytes spaced at the rate tried. Rates go
// up until fxcap loses a frame (gaps in the sequence numbers, reads missing, frames short);
// `lossless_fps` is the last rate before that, `achieved_fps` the frames per second fxcap
// really got at that rate (by the capture's time stamps, first frame to last). A replay at the
// link's own rate (no time stamps) is run once as well: `link_fps` its rate, `link_lost` what fxcap
// lost of it.
//
//   build/release/bench/bench_fxcap_replay --benchmark_repetitions=5
#include <benchmark/benchmark.h>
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
constexpr int kFrames = 2000;
constexpr int kRates[] = {1000, 2000, 5000, 10000, 20000, 40000, 80000};

int WaitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The number in front of `what` in fxcap's closing lines ("12 frames captured"), -1 if absent.
long CountBefore(const std::string& text, const std::string& what) {
    const std::size_t at = text.find(what);
    if (at == std::string::npos || at < 2) {
        return -1;
    }
    std::size_t start = text.rfind('\n', at - 2);
    start = start == std::string::npos ? 0 : start + 1;
    return std::stol(text.substr(start, at - start));
}

// kFrames UDP datagrams to the adapter, `rate` per second by their time stamps (0: all at once).
void WriteReplay(const std::string& path, int rate) {
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
    pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
    std::vector<std::uint8_t> frame = {
        0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x02, 0x10, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00,
        0x45, 0,    0,    68,   0,    0,    0,    0,    64,   17,   0,    0,    10,   0,
        0,    2,    10,   0,    0,    1,    0x30, 0x39, 0,    53,   0,    48,   0,    0};
    frame.resize(82, 0);
    for (int i = 0; i < kFrames; ++i) {
        const std::int64_t micros = rate > 0 ? std::int64_t{i} * 1000000 / rate : 0;
        pcap_pkthdr header{};
        header.ts.tv_sec = 1700000000 + micros / 1000000;
        header.ts.tv_usec = micros % 1000000;
        header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
        frame[80] = static_cast<std::uint8_t>(i >> 8);
        frame[81] = static_cast<std::uint8_t>(i);
        pcap_dump(reinterpret_cast<u_char*>(dumper), &header, frame.data());
    }
    pcap_dump_close(dumper);
    pcap_close(dead);
}

struct Trial {
    long captured = 0;
    long lost = 0;
    double seconds = 0;  // from the injection to fxcap's end
    double rate = 0;     // frames per second by the capture's own time stamps
};

// Frames per second between the first and the last frame of a capture file.
double CapturedRate(const std::string& path) {
    char message[PCAP_ERRBUF_SIZE];
    pcap_t* file = pcap_open_offline(path.c_str(), message);
    if (file == nullptr) {
        return 0;
    }
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    double first = -1;
    double last = 0;
    long frames = 0;
    while (pcap_next_ex(file, &header, &data) == 1) {
        last = static_cast<double>(header->ts.tv_sec) + header->ts.tv_usec / 1e6;
        first = first < 0 ? last : first;
        ++frames;
    }
    pcap_close(file);
    return frames > 1 && last > first ? (frames - 1) / (last - first) : 0;
}

class Computer {
  public:
    Computer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fxcap-bench-XXXXXX");
        dir = ::mkdtemp(pattern.data()) ? pattern : std::string();
        ::setenv("SIMHOST_DIR", dir.c_str(), 1);
        ::setenv("SIMHOST_BIN", SIMHOST_BIN, 1);
        const std::string scenario = dir + "/scenario-in.json";
        std::ofstream(scenario)
            << R"({"os": {"name": "xp", "servicePack": 2},
            "adapters": [{"model": "AX10", "mac": ")"
            << kMac << R"(", "deviceName": "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}"}]})";
        up = WaitFor(SpawnProgram(
                 {SIMHOST_BIN, "--dir", dir, "serve", "--scenario", scenario, "--detach"},
                 dir + "/serve.out")) == 0;
    }
    ~Computer() {
        WaitFor(SpawnProgram({SIMHOST_BIN, "--dir", dir, "stop"}, dir + "/stop.out"));
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // One replay while fxcap captures; `rate` 0 replays at the link's rate.
    Trial Replay(int rate) {
        const std::string file = dir + "/replay.pcap";
        WriteReplay(file, rate);
        const std::string fxcapOut = dir + "/fxcap.out";
        const int limit = 5 + (rate > 0 ? 3 * kFrames / rate : 5);
        const pid_t fxcap = SpawnProgram({FXCAP_BIN, "-i", kMac, "-w", dir + "/captured.pcap", "-c",
                                          std::to_string(kFrames), "-G", std::to_string(limit)},
                                         fxcapOut);
        const auto listeningBy = std::chrono::steady_clock::now() + 30s;
        while (ReadTextFile(fxcapOut).find("listening on") == std::string::npos) {
            if (std::chrono::steady_clock::now() > listeningBy) {
                ::kill(fxcap, SIGKILL);
                WaitFor(fxcap);
                return Trial{0, kFrames, 0};
            }
            std::this_thread::sleep_for(5ms);
        }
        std::vector<std::string> inject = {SIMHOST_BIN, "--dir", dir, "inject", kMac, file};
        if (rate > 0) {
            inject.push_back("--timestamps");
        }
        const auto start = std::chrono::steady_clock::now();
        WaitFor(SpawnProgram(inject, dir + "/inject.out"));
        WaitFor(fxcap);
        Trial trial;
        trial.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string text = ReadTextFile(fxcapOut);
        trial.captured = CountBefore(text, " frames captured");
        trial.lost = (kFrames - trial.captured) + CountBefore(text, " frames lost to fxcap") +
                     CountBefore(text, " frames the driver had no read for");
        trial.rate = CapturedRate(dir + "/captured.pcap");
        return trial;
    }

    std::string dir;
    bool up = false;
};

void BM_FxcapLosslessRate(benchmark::State& state) {
    Computer computer;
    if (!computer.up) {
        state.SkipWithError("simhost serve did not start");
        return;
    }
    for (auto _ : state) {
        int lossless = 0;
        double achieved = 0;
        for (int rate : kRates) {
            const Trial trial = computer.Replay(rate);
            if (trial.lost != 0) {
                break;
            }
            lossless = rate;
            achieved = trial.rate;
        }
        const Trial link = computer.Replay(0);
        state.counters["lossless_fps"] = lossless;
        state.counters["achieved_fps"] = achieved;
        state.counters["link_fps"] = link.rate;
        state.counters["link_lost"] = static_cast<double>(link.lost);
    }
}
BENCHMARK(BM_FxcapLosslessRate)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
