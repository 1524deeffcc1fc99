// The frame path of our tools: reads kept queued with capture headers, the packet filter and a
// filter program per handle, sends, the driver's counters and time base, and stopping.
#include <cstring>
#include <vector>

#include "capture_reader.h"
#include "driver/ferrox5_interface.h"
#include "ferrox_fixture.h"
#include "win32/errors.h"
#include "win32/ndis_oids.h"
#include "win32/ntstatus.h"

namespace ferrox_test {
namespace {

constexpr ULONG kPromiscuous = 0x20;
const std::string kAx10Device = std::string("\\Device\\") + kAx10Id;

// A broadcast Ethernet header of 14 bytes, then dataSize bytes counting up from first and wrapping
// past 255. The tests' lengths follow from this: Frame(50, i) is 64 bytes long, Frame(100, 7) is
// 114.
std::vector<BYTE> Frame(std::size_t dataSize, BYTE first) {
    std::vector<BYTE> frame = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                               0x11, 0x22, 0x33, 0x44, 0x55, 0x08, 0x00};
    for (std::size_t i = 0; i < dataSize; ++i) {
        frame.push_back(static_cast<BYTE>(first + i));
    }
    return frame;
}

// One classic BPF instruction as the driver takes it.
void Put(std::vector<BYTE>* program, USHORT code, BYTE jt, BYTE jf, ULONG k) {
    // Eight bytes per instruction: code at 0, jt at 2, jf at 3 and k at 4, with code and k in the
    // host's byte order. Appending them makes program.size() the byte count that
    // FxSetFilterProgram is given.
    BYTE bytes[8];
    std::memcpy(bytes, &code, 2);
    bytes[2] = jt;
    bytes[3] = jf;
    std::memcpy(bytes + 4, &k, 4);
    program->insert(program->end(), bytes, bytes + 8);
}

// Each test starts with an adapter opened on a booted XP system, but with no packet filter and no
// reader, so a test that expects frames has to set the filter itself.
class FramesTest : public FerroxTest {
  protected:
    void SetUp() override {
        FerroxTest::SetUp();
        adapter = BootXpWithAx10();
        handle = W32N_OpenAdapterA(kAx10Device.c_str());
        ASSERT_GT(handle, 0);
    }
    void TearDown() override {
        // The handle is closed while the connection still exists, since the base TearDown closes
        // that first. The result is not checked: SetUp may have failed before the open, and one
        // test removes the adapter itself.
        W32N_CloseAdapter(handle);
        FerroxTest::TearDown();
    }
    std::shared_ptr<FakeMiniport> adapter;
    W32N_HANDLE handle = W32N_INVALID_HANDLE;
};

TEST_F(FramesTest, FramesArriveInOrderWithTheirHeaders) {
    ASSERT_EQ(FxSetPacketFilter(handle, kPromiscuous), 0u);
    auto reader = ferrox::CaptureReader::Start(handle, 2, 1514);
    ASSERT_NE(reader, nullptr);
    ferrox::CapturedFrame frame;
    // A timeout of 0 only polls. With no frame received yet the outcome is TimedOut, which must
    // stay distinct from the Ended that a stopped reader gives.
    EXPECT_EQ(reader->Next(0, &frame), ferrox::ReadOutcome::TimedOut);

    // Five frames through a ring of two reads: each read is queued again as it is taken.
    for (BYTE i = 0; i < 5; ++i) {
        adapter->Receive(Frame(50, i));
        ASSERT_EQ(reader->Next(INFINITE, &frame), ferrox::ReadOutcome::Frame);
        // Sequence numbers start at 1 on a new handle, so frame i carries i + 1. The braces make a
        // copy, and EXPECT_EQ binds its reference to that instead of to the header's field.
        EXPECT_EQ(ULONGLONG{frame.header.sequenceNumber}, i + 1u);
        EXPECT_EQ(frame.header.frameLength, 64u);
        EXPECT_EQ(frame.bytes, Frame(50, i));
        EXPECT_EQ(frame.header.status, NDIS_STATUS_SUCCESS);
    }
    ULONG delivered = 0;
    EXPECT_EQ(FxQueryDriverUlong(handle, OID_GEN_RCV_OK, &delivered), 0u);
    EXPECT_EQ(delivered, 5u);

    reader->Stop();
    // Even with an INFINITE timeout, Next has to return after Stop; a reader that still waited
    // here would hang the test.
    EXPECT_EQ(reader->Next(INFINITE, &frame), ferrox::ReadOutcome::Ended);
}

TEST_F(FramesTest, FramesWithoutAReadAreCountedAndShowAsSequenceGaps) {
    ASSERT_EQ(FxSetPacketFilter(handle, kPromiscuous), 0u);
    auto reader = ferrox::CaptureReader::Start(handle, 1, 1514);
    ASSERT_NE(reader, nullptr);
    adapter->Receive(Frame(10, 0));  // fills the one read
    adapter->Receive(Frame(10, 1));  // finds none waiting
    ferrox::CapturedFrame frame;
    // Taking the first frame also queues the only read again. Without this step the third frame
    // would find no read either and would be dropped like the second.
    ASSERT_EQ(reader->Next(INFINITE, &frame), ferrox::ReadOutcome::Frame);
    adapter->Receive(Frame(10, 2));
    ASSERT_EQ(reader->Next(INFINITE, &frame), ferrox::ReadOutcome::Frame);
    // The dropped frame used up number 2, so the number jumps from 1 to 3. A reader can tell from
    // the gap how many frames it missed, here 3 - 1 - 1 = 1, which is what OID_DRV_RCV_NO_READ
    // reports below.
    EXPECT_EQ(ULONGLONG{frame.header.sequenceNumber}, 3u);
    ULONG noRead = 0;
    EXPECT_EQ(FxQueryDriverUlong(handle, OID_DRV_RCV_NO_READ, &noRead), 0u);
    EXPECT_EQ(noRead, 1u);
}

TEST_F(FramesTest, FilterProgramsAreCheckedAndLimitTheSnapLength) {
    ASSERT_EQ(FxSetPacketFilter(handle, kPromiscuous), 0u);
    // A jump past the end is refused and changes nothing.
    std::vector<BYTE> bad;
    // Jumps count from the following instruction, so this one at index 0 aims at 0 + 1 + 5 = 6 in
    // a program that has only index 0.
    Put(&bad, 0x05 /* ja */, 0, 0, 5);
    EXPECT_EQ(FxSetFilterProgram(handle, bad.data(), static_cast<ULONG>(bad.size())),
              static_cast<ULONG>(ERROR_INVALID_PARAMETER));
    // "ret #20": the first 20 bytes of every frame.
    std::vector<BYTE> snap;
    Put(&snap, 0x06 /* ret k */, 0, 0, 20);
    ASSERT_EQ(FxSetFilterProgram(handle, snap.data(), static_cast<ULONG>(snap.size())), 0u);

    auto reader = ferrox::CaptureReader::Start(handle, 2, 1514);
    ASSERT_NE(reader, nullptr);
    adapter->Receive(Frame(100, 7));
    ferrox::CapturedFrame frame;
    ASSERT_EQ(reader->Next(INFINITE, &frame), ferrox::ReadOutcome::Frame);
    // The header keeps the length on the wire, 14 + 100 = 114, although only 20 bytes were copied.
    // Callers must size their data by bytes, not by frameLength.
    EXPECT_EQ(frame.header.frameLength, 114u);
    ASSERT_EQ(frame.bytes.size(), 20u);
    // Index 19 is data byte 19 - 14 = 5, and the data starts at 7, so the value is 7 + 5 = 12.
    EXPECT_EQ(frame.bytes[19], 12) << "header, then the data counted from 7";

    // No program again: whole frames.
    ASSERT_EQ(FxSetFilterProgram(handle, nullptr, 0), 0u);
    // The reader was not restarted, so its reads were queued while the 20-byte program was still
    // set. They must nevertheless carry the whole frame now.
    adapter->Receive(Frame(100, 7));
    ASSERT_EQ(reader->Next(INFINITE, &frame), ferrox::ReadOutcome::Frame);
    EXPECT_EQ(frame.bytes.size(), 114u);
}

TEST_F(FramesTest, NothingArrivesWithoutAPacketFilter) {
    auto reader = ferrox::CaptureReader::Start(handle, 1, 1514);
    ASSERT_NE(reader, nullptr);
    adapter->Receive(Frame(10, 0));
    ferrox::CapturedFrame frame;
    // Polling is needed here: no frame is expected, so an INFINITE wait would not come back.
    EXPECT_EQ(reader->Next(0, &frame), ferrox::ReadOutcome::TimedOut);
}

TEST_F(FramesTest, SendsReachTheAdapter) {
    const std::vector<BYTE> frame = Frame(46, 3);
    EXPECT_EQ(FxSendFrame(handle, frame.data(), static_cast<ULONG>(frame.size())), 0u);
    EXPECT_EQ(FxSendFrame(handle, nullptr, 0), 0u) << "a send of nothing succeeds";
    adapter->Drain();
    ASSERT_EQ(adapter->SentFrames().size(), 1u);
    EXPECT_EQ(adapter->SentFrames()[0], frame);
    ULONG sent = 0;
    EXPECT_EQ(FxQueryDriverUlong(handle, OID_GEN_XMIT_OK, &sent), 0u);
    // The driver counts both sends, the empty one included, while the adapter saw only the one
    // with data. This counter is therefore not the number of frames on the wire.
    EXPECT_EQ(sent, 2u);
}

TEST_F(FramesTest, TimeBaseFollowsTheTimestampMode) {
    TimeBase base{};
    ASSERT_EQ(FxQueryTimeBase(handle, &base), 0u);
    EXPECT_EQ(base.performanceCounter, 0);
    // In the default mode a tick is 100 ns, ten million to the second. After the switch the rate
    // depends on the machine, so the test below only asks that it is not zero.
    EXPECT_EQ(ULONGLONG{base.ticksPerSecond}, 10000000u);
    ASSERT_EQ(FxSetTimestampMode(handle, TRUE), 0u);
    ASSERT_EQ(FxQueryTimeBase(handle, &base), 0u);
    EXPECT_EQ(base.performanceCounter, 1);
    EXPECT_NE(ULONGLONG{base.ticksPerSecond}, 0u);
}

TEST_F(FramesTest, ReadsEndWhenTheAdapterGoes) {
    ASSERT_EQ(FxSetPacketFilter(handle, kPromiscuous), 0u);
    auto reader = ferrox::CaptureReader::Start(handle, 3, 1514);
    ASSERT_NE(reader, nullptr);
    {
        // Calls into NdisSystem are made inside a KernelScope, as in the fixture's AddAdapter. The
        // block ends the scope before Next starts to wait.
        KernelScope scope(*kernel);
        NdisSystem::Of(*kernel).RemoveMiniport(u"\\Device\\" + Wide(kAx10Id));
    }
    ferrox::CapturedFrame frame;
    // No frame came and nobody called Stop: removing the adapter alone has to end the three queued
    // reads, or this wait would hang.
    EXPECT_EQ(reader->Next(INFINITE, &frame), ferrox::ReadOutcome::Ended);
    reader.reset();  // the destructor finds nothing left to cancel and does not hang
}

}  // namespace
}  // namespace ferrox_test
