// The driver's filter interpreter against libpcap's bpf_filter, in one run, on the same
// programs (compiled by libpcap from tcpdump expressions) and the same fixed mix of Ethernet
// frames: ours sees each frame as the receive handler does, a 14-byte header buffer and the
// rest in the look-ahead buffer; libpcap sees it joined. Each benchmark is repeated, the
// repetitions of all of them interleaved; the summary compares the fastest repetition of each
// side, per frame.
#include <benchmark/benchmark.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bpf/filter_program.h"
#include "bpf/testing/pcap_reference.h"
#include "bpf/testing/sample_frames.h"

namespace {

const char* const EXPRESSIONS[] = {
    "tcp port 80",
    "udp port 53 or arp",
    "ip and (tcp[tcpflags] & tcp-syn != 0)",
    "ether host 00:11:22:33:44:55 or vlan",
};

struct ReceivedFrame {
    std::vector<UCHAR> header;
    std::vector<UCHAR> lookahead;
    std::vector<UCHAR> joined;
};

const std::vector<ReceivedFrame>& Frames() {
    static const std::vector<ReceivedFrame> frames = [] {
        std::vector<ReceivedFrame> out;
        for (const bpf_testing::SampleFrame& sample : bpf_testing::SampleEthernetFrames()) {
            const std::size_t h = std::min<std::size_t>(14, sample.bytes.size());
            out.push_back({{sample.bytes.begin(), sample.bytes.begin() + h},
                           {sample.bytes.begin() + h, sample.bytes.end()},
                           sample.bytes});
        }
        return out;
    }();
    return frames;
}

void SetFramesPerSecond(benchmark::State& state) {
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(Frames().size()) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Ours(benchmark::State& state, const std::string& expression) {
    std::vector<FilterInstruction> compiled;
    FilterProgram program;
    const std::vector<BYTE> bytes = bpf_testing::CompileWithLibpcap(expression, &compiled)
                                        ? bpf_testing::ProgramBytes(compiled)
                                        : std::vector<BYTE>{};
    if (ValidateFilterProgram(bytes.data(), static_cast<ULONG>(bytes.size()), &program) != 0) {
        state.SkipWithError("program refused");
        return;
    }
    const std::vector<ReceivedFrame>& frames = Frames();
    for (auto _ : state) {
        for (const ReceivedFrame& f : frames) {
            ULONG snap = program.Run(f.header.data(), static_cast<ULONG>(f.header.size()),
                                     f.lookahead.data(), static_cast<ULONG>(f.lookahead.size()),
                                     static_cast<ULONG>(f.joined.size()));
            benchmark::DoNotOptimize(snap);
        }
    }
    SetFramesPerSecond(state);
}

void BM_Libpcap(benchmark::State& state, const std::string& expression) {
    std::vector<FilterInstruction> compiled;
    if (!bpf_testing::CompileWithLibpcap(expression, &compiled)) {
        state.SkipWithError("expression refused");
        return;
    }
    const auto* insns = reinterpret_cast<const bpf_insn*>(compiled.data());
    const std::vector<ReceivedFrame>& frames = Frames();
    for (auto _ : state) {
        for (const ReceivedFrame& f : frames) {
            const auto n = static_cast<u_int>(f.joined.size());
            u_int snap = bpf_filter(insns, f.joined.data(), n, n);
            benchmark::DoNotOptimize(snap);
        }
    }
    SetFramesPerSecond(state);
}

// Keeps the fastest repetition of each benchmark, for the summary after the usual output.
class MinimumCollector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
                const auto counter = run.counters.find("ns_per_frame");
                if (counter != run.counters.end()) {
                    minima[run.run_name.function_name] = counter->second.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> minima;
};

double Minimum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
    for (const char* expression : EXPRESSIONS) {
        for (auto [side, function] : {std::pair{"ours", &BM_Ours}, {"libpcap", &BM_Libpcap}}) {
            benchmark::RegisterBenchmark((std::string(side) + "/" + expression).c_str(), function,
                                         std::string(expression))
                ->Repetitions(20)
                ->ComputeStatistics("min", Minimum)
                ->ReportAggregatesOnly(true);
        }
    }
    // Repetitions of the two sides interleaved in random order, so a burst of load on the
    // machine falls on both alike rather than on one side's block of runs.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MinimumCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-42s %12s %12s %7s\n", "fastest run, per frame", "ours ns", "libpcap ns",
                "ratio");
    for (const char* expression : EXPRESSIONS) {
        const double ours = reporter.minima[std::string("ours/") + expression];
        const double theirs = reporter.minima[std::string("libpcap/") + expression];
        std::printf("%-42s %12.2f %12.2f %7.2f\n", expression, ours, theirs,
                    theirs > 0 ? ours / theirs : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
