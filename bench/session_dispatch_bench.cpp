// What one request costs in the session from its frame to its answer, without a socket or
// another thread: decoding, the dispatch to its part of simhost and encoding the answer. A
// request of each kind of route: the session's own (Ping), the kernel side's (Cancel on an open
// file), and the parts this computer lacks (a desktop and a system service request answered
// as not supported).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>

#include "ddk/kernel.h"
#include "sim_test_driver.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/daemon/session.h"
#include "simhost/transport/codec.h"

namespace {

using namespace transport;

// Keeps the last answer only, as a connection would have sent it on.
class LastFrameSink final : public simhost::FrameSink {
  public:
    void Send(Frame frame) override { last = std::move(frame); }
    Frame last;
};

struct Fixture {
    Fixture() {
        simtest::LoadSimTestDriver(kernel);
        std::string violation;
        session.Handle(Encode(1, Open{simtest::kDeviceName}), violation);
        DecodeResult opened = Decode(sink->last, Receiver::Process);
        if (opened) {
            if (const auto* answer = std::get_if<OpenAnswer>(&opened.decoded->message)) {
                file = answer->file;
            }
        }
    }
    Kernel kernel;
    simhost::IoManagerEndpoint endpoint{kernel};
    std::shared_ptr<LastFrameSink> sink = std::make_shared<LastFrameSink>();
    simhost::Session session{endpoint, nullptr, sink, 1};
    std::uint32_t file = 0;
};

template <class Make>
void RunRequest(benchmark::State& state, Make make) {
    Fixture fixture;
    const Frame frame = Encode(2, make(fixture));
    std::string violation;
    for (auto _ : state) {
        if (!fixture.session.Handle(frame, violation)) {
            state.SkipWithError(violation.c_str());
            break;
        }
    }
}

void BM_SessionPing(benchmark::State& state) {
    RunRequest(state, [](Fixture&) { return Ping{}; });
}
void BM_SessionCancelOnAnOpenFile(benchmark::State& state) {
    RunRequest(state, [](Fixture& fixture) { return Cancel{fixture.file}; });
}
void BM_SessionDesktopRequestWithoutADesktop(benchmark::State& state) {
    RunRequest(state, [](Fixture&) { return GetForeground{}; });
}
void BM_SessionServiceRequestWithoutAComputer(benchmark::State& state) {
    RunRequest(state, [](Fixture&) { return WzcEnumInterfaces{}; });
}

}  // namespace

BENCHMARK(BM_SessionPing);
BENCHMARK(BM_SessionCancelOnAnOpenFile);
BENCHMARK(BM_SessionDesktopRequestWithoutADesktop);
BENCHMARK(BM_SessionServiceRequestWithoutAComputer);
