// The driver's filter interpreter against libpcap's bpf_filter, in one run, on the same
// programs (compiled by libpcap from tcpdump expressions) and the same fixed mix of Ethernet
// frames: ours sees each frame as the receive handler does, a 14-byte header buffer and the
// rest in the look-ahead buffer; libpcap sees it joined. Each benchmark is repeated, the
// repetitions of all of them interleaved.
//
// The summary is a comparison of its own, side by side: many rounds, each timing a short
// stretch of ours and then of libpcap on the same program (the order swapped every round), so
// that both sides of a round see the same machine; it gives the median of the rounds' ratios
// and their spread. (Comparing each side's fastest repetition, as the summary did before, pairs
// moments that may lie seconds apart on a shared machine, and favoured whichever side happened
// to get a quiet one.)
#include <benchmark/benchmark.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

double Minimum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// One program on both sides, run `passes` times over the frames.
struct Sides {
    explicit Sides(const std::string& expression) {
        const std::vector<BYTE> bytes = bpf_testing::CompileWithLibpcap(expression, &compiled)
                                            ? bpf_testing::ProgramBytes(compiled)
                                            : std::vector<BYTE>{};
        valid =
            !bytes.empty() &&
            ValidateFilterProgram(bytes.data(), static_cast<ULONG>(bytes.size()), &program) == 0;
    }
    void Ours(int passes) const {
        for (int i = 0; i < passes; ++i) {
            for (const ReceivedFrame& f : Frames()) {
                ULONG snap = program.Run(f.header.data(), static_cast<ULONG>(f.header.size()),
                                         f.lookahead.data(), static_cast<ULONG>(f.lookahead.size()),
                                         static_cast<ULONG>(f.joined.size()));
                benchmark::DoNotOptimize(snap);
            }
        }
    }
    void Libpcap(int passes) const {
        const auto* insns = reinterpret_cast<const bpf_insn*>(compiled.data());
        for (int i = 0; i < passes; ++i) {
            for (const ReceivedFrame& f : Frames()) {
                const auto n = static_cast<u_int>(f.joined.size());
                u_int snap = bpf_filter(insns, f.joined.data(), n, n);
                benchmark::DoNotOptimize(snap);
            }
        }
    }
    std::vector<FilterInstruction> compiled;
    FilterProgram program;
    bool valid = false;
};

void BM_Ours(benchmark::State& state, const std::string& expression) {
    const Sides sides(expression);
    if (!sides.valid) {
        state.SkipWithError("program refused");
        return;
    }
    for (auto _ : state) {
        sides.Ours(1);
    }
    SetFramesPerSecond(state);
}

void BM_Libpcap(benchmark::State& state, const std::string& expression) {
    const Sides sides(expression);
    if (!sides.valid) {
        state.SkipWithError("expression refused");
        return;
    }
    for (auto _ : state) {
        sides.Libpcap(1);
    }
    SetFramesPerSecond(state);
}

// The thread's own CPU time for `work`: a round in which the thread was preempted does not
// count the other programs' time against one side.
template <class Work>
double Seconds(Work work) {
    auto now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    work();
    return now() - start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Rounds of both sides back to back; prints per expression the median CPU time per frame of
// each side, the median of the rounds' ratios and the range of the middle 80 % of them.
void CompareInterleaved(int rounds, int passes) {
    std::printf("\n%d interleaved rounds of %d passes over %zu frames\n", rounds, passes,
                Frames().size());
    std::printf("%-42s %9s %11s %7s %15s\n", "per frame, median of the rounds", "ours ns",
                "libpcap ns", "ratio", "ratio 10-90 %");
    const double frames = static_cast<double>(passes) * static_cast<double>(Frames().size());
    for (const char* expression : EXPRESSIONS) {
        const Sides sides(expression);
        if (!sides.valid) {
            std::printf("%-42s refused\n", expression);
            continue;
        }
        sides.Ours(passes);  // warm both up
        sides.Libpcap(passes);
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < rounds; ++round) {
            double a = 0, b = 0;
            if (round % 2 == 0) {
                a = Seconds([&] { sides.Ours(passes); });
                b = Seconds([&] { sides.Libpcap(passes); });
            } else {
                b = Seconds([&] { sides.Libpcap(passes); });
                a = Seconds([&] { sides.Ours(passes); });
            }
            ours.push_back(a / frames * 1e9);
            theirs.push_back(b / frames * 1e9);
            ratios.push_back(a / b);
        }
        std::vector<double> sorted = ratios;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-42s %9.2f %11.2f %7.3f %7.3f-%.3f\n", expression, Median(ours),
                    Median(theirs), Median(ratios), sorted[sorted.size() / 10],
                    sorted[sorted.size() * 9 / 10]);
    }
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
    benchmark::RunSpecifiedBenchmarks();
    CompareInterleaved(401, 1000);
    benchmark::Shutdown();
    return 0;
}
