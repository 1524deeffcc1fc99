// fxcap's capture against Ferrox5 in this process: the adapter found by its MAC address, an
// expression compiled by libpcap deciding in the driver which frames reach the pcap file.
#include <pcap/pcap.h>

#include <atomic>
#include <thread>

#include "capture.h"
#include "ferrox_fixture.h"
#include "filter.h"
#include "win32/ndis_oids.h"

namespace ferrox_test {
namespace {

std::vector<BYTE> Ethernet(USHORT type, std::vector<BYTE> payload) {
    std::vector<BYTE> frame = {0xFF,
                               0xFF,
                               0xFF,
                               0xFF,
                               0xFF,
                               0xFF,
                               0x00,
                               0x11,
                               0x22,
                               0x33,
                               0x44,
                               0x55,
                               static_cast<BYTE>(type >> 8),
                               static_cast<BYTE>(type)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.resize(std::max<std::size_t>(frame.size(), 60));
    return frame;
}

// An IPv4 UDP datagram to port `port`, its last byte `mark`.
std::vector<BYTE> Udp(USHORT port, BYTE mark) {
    std::vector<BYTE> ip = {0x45, 0, 0, 40, 0, 0, 0, 0, 64, 17, 0, 0, 10, 0, 0, 2, 10, 0, 0, 1};
    const std::vector<BYTE> udp = {
        0x30, 0x39, static_cast<BYTE>(port >> 8), static_cast<BYTE>(port), 0, 20, 0, 0};
    ip.insert(ip.end(), udp.begin(), udp.end());
    ip.resize(40, 0);
    ip.back() = mark;
    return Ethernet(0x0800, ip);
}

class FxcapCaptureTest : public FerroxTest {
  protected:
    void SetUp() override {
        FerroxTest::SetUp();
        adapter = BootXpWithAx10();
        adapter->oidValues[OID_802_3_CURRENT_ADDRESS] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
        output = dir.path + "/out.pcap";
    }
    std::shared_ptr<FakeMiniport> adapter;
    std::string output;
};

TEST_F(FxcapCaptureTest, TheExpressionDecidesWhatReachesTheFile) {
    fxcap::Options options;
    options.adapter = "00-0a-1b-2c-3d-4e";
    options.writeFile = output;
    options.count = 4;
    options.expression = "udp port 53";
    std::vector<fxcap::Instruction> program;
    std::string error;
    ASSERT_TRUE(fxcap::CompileExpression(options.expression, 65535, &program, &error)) << error;

    // Traffic runs until the capture has its frames: DNS, other UDP and ARP in turn, so the
    // capture starts at some point of the flow.
    std::atomic<bool> done{false};
    std::thread traffic([&] {
        for (BYTE i = 0; !done; ++i) {
            adapter->Receive(Udp(53, i));
            adapter->Receive(Udp(123, i));
            adapter->Receive(Ethernet(0x0806, std::vector<BYTE>(28, i)));
        }
    });
    const int exitCode = fxcap::CaptureCommand(options, program);
    done = true;
    traffic.join();
    ASSERT_EQ(exitCode, fxcap::kExitOk);

    char message[PCAP_ERRBUF_SIZE];
    pcap_t* file = pcap_open_offline(output.c_str(), message);
    ASSERT_NE(file, nullptr) << message;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int frames = 0;
    int previous = -1;
    while (pcap_next_ex(file, &header, &data) == 1) {
        ++frames;
        ASSERT_EQ(header->caplen, 60u);
        EXPECT_EQ(data[37], 53) << "only DNS";
        // Consecutive DNS frames, unless the reader fell behind (then the count says so).
        if (previous >= 0) {
            EXPECT_GT(static_cast<BYTE>(data[53] - previous), 0);
        }
        previous = data[53];
    }
    pcap_close(file);
    EXPECT_EQ(frames, 4);
}

TEST_F(FxcapCaptureTest, UnknownAndAbsentAdaptersAreRefused) {
    Install(kNetClassNt, "0012", kAx20Id, "Halvo AX20 Wireless USB Adapter");
    std::vector<fxcap::Instruction> program;
    std::string error;
    ASSERT_TRUE(fxcap::CompileExpression("", 65535, &program, &error)) << error;
    fxcap::Options options;
    options.seconds = 1;
    for (const char* name :
         {"00:0A:1B:2C:3D:4F", "{00000000-0000-0000-0000-000000000000}", kAx20Id}) {
        options.adapter = name;
        EXPECT_EQ(fxcap::CaptureCommand(options, program), fxcap::kExitFailed) << name;
    }
}

}  // namespace
}  // namespace ferrox_test
