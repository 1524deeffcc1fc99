// fxcap capturing from a whole simulated computer in this process while a capture is replayed
// into the adapter, on the manual clock: the binding's packet filter decides what NDIS hands
// the driver, and a replay paced at the link's rate loses nothing to a capture that keeps up.
#include <pcap/pcap.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "capture.h"
#include "computer/pcap_reader.h"
#include "filter.h"
#include "in_process_computer.h"
#include "win32/ndis_oids.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kMac = "00:0A:1B:2C:3D:4E";
constexpr std::array<BYTE, 6> kOwn = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
constexpr std::array<BYTE, 6> kOtherStation = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4F};
constexpr std::array<BYTE, 6> kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// One AX10 and no network: nothing but the replay reaches the adapter.
const char* const kScenario = R"({"os": {"name": "xp", "servicePack": 2},
  "adapters": [{"model": "AX10", "mac": "00:0A:1B:2C:3D:4E", "zeroConfig": false,
                "deviceName": "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}"}]})";

// A UDP datagram of 82 bytes on the wire to `destination` and `port`, numbered `mark`.
std::vector<BYTE> Udp(const std::array<BYTE, 6>& destination, USHORT port, USHORT mark) {
    std::vector<BYTE> frame(destination.begin(), destination.end());
    frame.insert(frame.end(), {0x02, 0x10, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00});
    const std::vector<BYTE> ip = {0x45, 0, 0,  68, 0, 0, 0,  0, 64, 17,
                                  0,    0, 10, 0,  0, 2, 10, 0, 0,  1};
    frame.insert(frame.end(), ip.begin(), ip.end());
    frame.insert(frame.end(),
                 {0x30, 0x39, static_cast<BYTE>(port >> 8), static_cast<BYTE>(port), 0, 48, 0, 0});
    frame.resize(82, 0);
    frame[80] = static_cast<BYTE>(mark >> 8);
    frame[81] = static_cast<BYTE>(mark);
    return frame;
}

USHORT MarkOf(const u_char* data) {
    return static_cast<USHORT>(data[80] << 8 | data[81]);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// fxcap's messages go to stderr; the test reads them from a file meanwhile.
class StderrToFile {
  public:
    explicit StderrToFile(const std::string& path) {
        std::fflush(stderr);
        saved = ::dup(2);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::close(file);
    }
    ~StderrToFile() {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
    }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

  private:
    int saved = -1;
};

class FxcapReplay : public InProcessComputer {
  protected:
    void SetUp() override {
        Boot(kScenario);
        output = directory + "/out.pcap";
    }

    std::string WriteCapture(const std::vector<std::vector<BYTE>>& frames) {
        const std::string path = directory + "/in.pcap";
        const std::vector<BYTE> bytes = WritePcap(frames);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Runs fxcap until it has `count` frames, replaying `capture` into the adapter once it
    // listens. The capture runs on a thread of the manual clock, so time moves only while it
    // waits for the next frame, as a capture that keeps up would.
    int Capture(fxcap::Options options, const std::string& capture) {
        options.adapter = kMac;
        options.writeFile = output;
        std::vector<fxcap::Instruction> program;
        std::string error;
        EXPECT_TRUE(
            fxcap::CompileExpression(options.expression, options.snapLength, &program, &error))
            << error;
        std::atomic<bool> done{false};
        int exitCode = -1;
        const std::string messages = directory + "/fxcap.err";
        StderrToFile redirected(messages);
        std::thread capturing([&] {
            win32::ParticipantScope participant;
            exitCode = fxcap::CaptureCommand(options, program);
            done = true;
        });
        // It says so once its packet filter is set and its reads are queued. (The trace shows
        // the set earlier, while NDIS has yet to take the filter for the binding, and the
        // capture's thread counts as idle to the clock while its request is handled.)
        for (int i = 0; i < 1000 && ReadText(messages).find("listening on") == std::string::npos;
             ++i) {
            clock->Advance(1ms);
        }
        const ControlResult injected = computer->Inject(kMac, capture);
        EXPECT_TRUE(injected) << injected.message;
        for (int i = 0; i < 100 && !done; ++i) {
            clock->Advance(100ms);
        }
        if (!done) {
            ADD_FAILURE() << "fxcap did not get its " << options.count << " frames";
            std::raise(SIGINT);  // fxcap's own handler ends the capture
            clock->Advance(1s);
        }
        capturing.join();
        return exitCode;
    }

    std::vector<USHORT> CapturedMarks() {
        char message[PCAP_ERRBUF_SIZE];
        pcap_t* file = pcap_open_offline(output.c_str(), message);
        EXPECT_NE(file, nullptr) << message;
        std::vector<USHORT> marks;
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        while (file != nullptr && pcap_next_ex(file, &header, &data) == 1) {
            marks.push_back(header->caplen >= 82 ? MarkOf(data) : 0xFFFF);
        }
        if (file != nullptr) {
            pcap_close(file);
        }
        return marks;
    }

    std::string output;
};

// NDIS applies each binding's packet filter: without -p fxcap asks for promiscuous mode and
// sees a frame to another station; with -p it sees only its own, group and broadcast frames.
TEST_F(FxcapReplay, OnlyPromiscuousModeCapturesFramesToAnotherStation) {
    const std::string capture = WriteCapture(
        {Udp(kOwn, 53, 1), Udp(kOtherStation, 53, 2), Udp(kBroadcast, 53, 3), Udp(kOwn, 53, 4)});
    struct Case {
        bool promiscuous;
        std::vector<USHORT> marks;
    };
    for (const Case& c : {Case{true, {1, 2, 3, 4}}, Case{false, {1, 3, 4}}}) {
        fxcap::Options options;
        options.promiscuous = c.promiscuous;
        options.count = c.marks.size();
        computer->ClearTrace();
        EXPECT_EQ(Capture(options, capture), fxcap::kExitOk);
        EXPECT_EQ(CapturedMarks(), c.marks) << (c.promiscuous ? "promiscuous" : "-p");
    }
}

// A replay of 10,000 frames, half of them matching the expression, goes at the link's rate;
// fxcap with its queued reads takes every matching one, in order.
TEST_F(FxcapReplay, AReplayAtTheLinkRateLosesNothing) {
    constexpr USHORT kFrames = 10000;
    std::vector<std::vector<BYTE>> frames;
    for (USHORT i = 0; i < kFrames; ++i) {
        frames.push_back(Udp(kOwn, i % 2 == 0 ? 53 : 123, i));
    }
    fxcap::Options options;
    options.expression = "udp port 53";
    options.count = kFrames / 2;
    EXPECT_EQ(Capture(options, WriteCapture(frames)), fxcap::kExitOk);
    const std::vector<USHORT> marks = CapturedMarks();
    ASSERT_EQ(marks.size(), kFrames / 2u);
    for (USHORT i = 0; i < kFrames / 2; ++i) {
        ASSERT_EQ(marks[i], 2 * i) << "frame " << i;
    }
}

}  // namespace
