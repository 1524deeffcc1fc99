// The frame path: sends, reads with their capture header, the receive handler's choice of one
// instance, filter programs and exclusion patterns, transfer-data mode and cancelling reads.
#include "bpf/filter_instruction.h"
#include "ferrox5_fixture.h"

namespace ferrox5_test {
namespace {

std::vector<BYTE> Program(std::initializer_list<FilterInstruction> instructions) {
    std::vector<BYTE> bytes(instructions.size() * sizeof(FilterInstruction));
    std::memcpy(bytes.data(), std::data(instructions), bytes.size());
    return bytes;
}

class Ferrox5Frames : public Ferrox5Test {
  protected:
    void SetUp() override {
        adapter = AddAdapter();
        ASSERT_EQ(Load(), STATUS_SUCCESS);
        file = Receiver();
    }
    // A handle whose instance takes every frame once it has a read queued.
    PFILE_OBJECT Receiver() {
        PFILE_OBJECT handle = user.OpenAdapter();
        EXPECT_EQ(user.SetFilter(handle, 0x20)->Record().status, NDIS_STATUS_SUCCESS);
        return handle;
    }
    ULONG Counter(NDIS_OID oid) { return user.DriverQuery(file, oid, 4)->InfoUlong(); }

    std::shared_ptr<FakeMiniport> adapter;
    PFILE_OBJECT file = nullptr;
};

TEST_F(Ferrox5Frames, AReadGetsTheFrameBehindItsCaptureHeader) {
    for (bool asControl : {false, true}) {
        auto read = user.QueueRead(file, 1600, asControl);
        ASSERT_EQ(read->returned, STATUS_PENDING);
        EXPECT_EQ(read->Header().status, NDIS_STATUS_PENDING);
        clock->Advance(std::chrono::milliseconds(1));
        const auto frame = Frame(100, asControl ? 7 : 3);
        adapter->Receive(frame);
        ASSERT_TRUE(read->done.Done());
        EXPECT_EQ(read->done.status, STATUS_SUCCESS);
        EXPECT_EQ(read->done.information, CAPTURE_HEADER_SIZE + frame.size());
        const CaptureHeader header = read->Header();
        EXPECT_EQ(header.status, NDIS_STATUS_SUCCESS);
        EXPECT_EQ(header.frameLength, frame.size());
        EXPECT_EQ(header.capturedLength, frame.size());
        EXPECT_EQ(read->Frame(), frame);
        EXPECT_EQ(ULONGLONG{header.sequenceNumber}, asControl ? 2u : 1u);
        EXPECT_EQ(ULONGLONG{header.timeStamp},
                  ULONGLONG(win32::kDefaultManualSystemTime + (asControl ? 20000 : 10000)));
    }
    EXPECT_EQ(Counter(OID_GEN_RCV_OK), 2u);
}

TEST_F(Ferrox5Frames, OnlyTheOldestAcceptingInstanceReceives) {
    PFILE_OBJECT newer = Receiver();
    auto newerRead = user.QueueRead(newer, 200);
    auto olderRead = user.QueueRead(file, 200);
    adapter->Receive(Frame(20, 1));
    EXPECT_TRUE(olderRead->done.Done());
    EXPECT_FALSE(newerRead->done.Done());

    // The older has no read now: the frame is dropped, not given to the newer.
    adapter->Receive(Frame(20, 2));
    EXPECT_FALSE(newerRead->done.Done());
    EXPECT_EQ(Counter(OID_DRV_RCV_NO_READ), 1u);
    // The next read shows the gap in the sequence numbers.
    auto next = user.QueueRead(file, 200);
    adapter->Receive(Frame(20, 3));
    EXPECT_EQ(ULONGLONG{next->Header().sequenceNumber}, 3u);

    // An instance without a packet filter, or without a read ever queued, takes nothing.
    user.SetFilter(file, 0);
    adapter->Receive(Frame(20, 4));
    ASSERT_TRUE(newerRead->done.Done());
    EXPECT_EQ(newerRead->Frame().at(14), 4);
}

TEST_F(Ferrox5Frames, FilterProgramLimitsWhatIsStored) {
    // ret #64: at most 64 bytes, header included; the frame length stays whole.
    ASSERT_EQ(user.SetProgram(file, Program({FilterStatement(BPF_RET | BPF_K, 64)})),
              STATUS_SUCCESS);
    auto read = user.QueueRead(file, 1500);
    const auto frame = Frame(200);
    adapter->Receive(frame);
    ASSERT_TRUE(read->done.Done());
    EXPECT_EQ(read->Header().frameLength, frame.size());
    EXPECT_EQ(read->Header().capturedLength, 64u);
    EXPECT_EQ(read->done.information, CAPTURE_HEADER_SIZE + 64);
    EXPECT_EQ(read->Frame(), std::vector<BYTE>(frame.begin(), frame.begin() + 64));

    // ret #0 passes nothing: the read stays queued and nothing is counted as lost.
    ASSERT_EQ(user.SetProgram(file, Program({FilterStatement(BPF_RET | BPF_K, 0)})),
              STATUS_SUCCESS);
    auto waiting = user.QueueRead(file, 1500);
    adapter->Receive(frame);
    EXPECT_FALSE(waiting->done.Done());
    EXPECT_EQ(Counter(OID_DRV_RCV_NO_READ), 0u);

    // A program that jumps past its end is refused and the one before stays.
    EXPECT_EQ(user.SetProgram(file, Program({FilterJump(BPF_JMP | BPF_JA, 5, 0, 0),
                                             FilterStatement(BPF_RET | BPF_K, 99)})),
              STATUS_INVALID_PARAMETER);
    adapter->Receive(frame);
    EXPECT_FALSE(waiting->done.Done());
    // An empty program removes it: frames pass whole again.
    ASSERT_EQ(user.SetProgram(file, {}), STATUS_SUCCESS);
    adapter->Receive(frame);
    ASSERT_TRUE(waiting->done.Done());
    EXPECT_EQ(waiting->Header().capturedLength, frame.size());
}

TEST_F(Ferrox5Frames, ProgramSeesHeaderAndLookaheadAsOneFrame) {
    // Accept only frames whose half-word at 13..14 spans the header's last byte and the first
    // byte of the look-ahead: 0x00 then 0x2A.
    ASSERT_EQ(user.SetProgram(file, Program({
                                        FilterStatement(BPF_LD | BPF_H | BPF_ABS, 13),
                                        FilterJump(BPF_JMP | BPF_JEQ | BPF_K, 0x002A, 0, 1),
                                        FilterStatement(BPF_RET | BPF_K, 0xFFFF),
                                        FilterStatement(BPF_RET | BPF_K, 0),
                                    })),
              STATUS_SUCCESS);
    auto read = user.QueueRead(file, 100);
    adapter->Receive(Frame(10, 0x29));
    EXPECT_FALSE(read->done.Done());
    adapter->Receive(Frame(10, 0x2A));
    EXPECT_TRUE(read->done.Done());
}

TEST_F(Ferrox5Frames, ExclusionPatternEndingAtTheHeaderEndIsNotCompared) {
    auto Exclude = [&](ULONG offset, std::vector<BYTE> pattern) {
        std::vector<BYTE> bytes(8);
        const ULONG length = static_cast<ULONG>(pattern.size());
        std::memcpy(bytes.data(), &offset, 4);
        std::memcpy(bytes.data() + 4, &length, 4);
        bytes.insert(bytes.end(), pattern.begin(), pattern.end());
        auto set = user.Call(file, IOCTL_DRIVER_REQUEST, NdisRequestSetInformation,
                             OID_DRV_EXCLUDE_PATTERN, static_cast<ULONG>(bytes.size()), bytes);
        EXPECT_EQ(set->Record().status, NDIS_STATUS_SUCCESS);
    };
    auto read = user.QueueRead(file, 100);
    // The source address (bytes 6 to 11) matches: excluded.
    Exclude(6, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    adapter->Receive(Frame(10));
    EXPECT_FALSE(read->done.Done());
    // The type field ends exactly at the end of the 14-byte header: never compared.
    Exclude(12, {0x08, 0x00});
    adapter->Receive(Frame(10));
    EXPECT_TRUE(read->done.Done());
}

TEST_F(Ferrox5Frames, CapacityDecidesWhatIsStoredAndNothingPastTheBufferIsWritten) {
    // Smaller than the header: part of the header, no data.
    auto small = user.QueueRead(file, 10);
    adapter->Receive(Frame(50));
    ASSERT_TRUE(small->done.Done());
    EXPECT_EQ(small->Header().capturedLength, 10u);
    EXPECT_EQ(small->Header().frameLength, 64u);
    EXPECT_EQ(small->done.information, CAPTURE_HEADER_SIZE + 10);

    // A capacity beyond the buffer is cut to the buffer: the bytes after it stay untouched.
    iowindow::IoBuffer guard = user.Allocate(4096);
    auto bigClaim = user.QueueRead(file, 1000, false, CAPTURE_HEADER_SIZE + 20);
    std::memset(bigClaim->buffer.Data() + CAPTURE_HEADER_SIZE + 20, 0xEE, 40);
    adapter->Receive(Frame(100));
    ASSERT_TRUE(bigClaim->done.Done());
    EXPECT_EQ(bigClaim->Header().capturedLength, 20u);
    const BYTE* after = bigClaim->buffer.Data() + CAPTURE_HEADER_SIZE + 20;
    EXPECT_EQ(std::vector<BYTE>(after, after + 40), std::vector<BYTE>(40, 0xEE));

    // Shorter than the capture header: refused untouched.
    for (bool asControl : {false, true}) {
        auto tiny = user.QueueRead(file, 0, asControl, 40);
        ASSERT_TRUE(tiny->done.Done());
        EXPECT_EQ(tiny->done.status, STATUS_BUFFER_TOO_SMALL);
        EXPECT_EQ(std::vector<BYTE>(tiny->buffer.Data(), tiny->buffer.Data() + 40),
                  std::vector<BYTE>(40, 0));
    }
    Completion none;
    kernel.Io().DeviceControl(*user.process, file, IOCTL_READ_FRAME, 0, 0, 0, 0, none.Callback());
    EXPECT_EQ(none.status, STATUS_INSUFFICIENT_RESOURCES);
}

TEST_F(Ferrox5Frames, ShortLookaheadSwitchesToTransferDataForGood) {
    adapter->lookaheadSize = 20;
    adapter->transferAnswer = Answer::Pend;
    auto read = user.QueueRead(file, 1600);
    const auto frame = Frame(300);
    adapter->Receive(frame);
    ASSERT_TRUE(read->done.Wait());
    EXPECT_EQ(read->Frame(), frame);

    // A frame that fits the look-ahead still goes through NdisTransferData now.
    adapter->lookaheadSize = 1500;
    adapter->transferAnswer = Answer::Hold;
    auto next = user.QueueRead(file, 1600);
    adapter->Receive(Frame(30));
    EXPECT_FALSE(next->done.Done());
    EXPECT_EQ(adapter->HeldCount(), 1u);
    adapter->ReleaseHeld();
    ASSERT_TRUE(next->done.Wait());
    EXPECT_EQ(next->Frame(), Frame(30));
    EXPECT_EQ(Counter(OID_GEN_RCV_OK), 2u);
}

TEST_F(Ferrox5Frames, DescriptorsRunningOutDropsFramesAndKeepsTheRead) {
    adapter->transferAnswer = Answer::Hold;
    adapter->lookaheadSize = 10;
    std::vector<std::unique_ptr<Read>> reads;
    for (int i = 0; i < 33; ++i) {
        reads.push_back(user.QueueRead(file, 200));
    }
    for (int i = 0; i < 33; ++i) {
        adapter->Receive(Frame(50));
    }
    EXPECT_EQ(adapter->HeldCount(), 32u);  // every packet descriptor of the binding
    EXPECT_EQ(Counter(OID_DRV_RCV_NO_DESCRIPTOR), 1u);
    EXPECT_FALSE(reads.back()->done.Done());
    adapter->ReleaseHeld();
    adapter->transferAnswer = Answer::Immediate;
    adapter->Receive(Frame(50));
    EXPECT_TRUE(reads.back()->done.Done());
    EXPECT_EQ(Counter(OID_GEN_RCV_OK), 33u);
}

TEST_F(Ferrox5Frames, CancelRoutineAndCancelReadTakeQueuedReads) {
    auto first = user.QueueRead(file, 100);
    auto second = user.QueueRead(file, 100, true);
    auto third = user.QueueRead(file, 100);

    // IOCTL_CANCEL_READ names the second read's buffer.
    Completion cancel;
    kernel.Io().DeviceControl(*user.process, file, IOCTL_CANCEL_READ, 0, 0,
                              second->buffer.UserAddress(), CAPTURE_HEADER_SIZE + 100,
                              cancel.Callback());
    ASSERT_TRUE(cancel.Done());
    EXPECT_EQ(cancel.status, STATUS_SUCCESS);
    EXPECT_EQ(second->done.status, STATUS_CANCELLED);
    EXPECT_FALSE(first->done.Done());

    // A buffer no queued read uses: success, nothing changes.
    iowindow::IoBuffer unused = user.Allocate(200);
    Completion nothing;
    kernel.Io().DeviceControl(*user.process, file, IOCTL_CANCEL_READ, 0, 0, unused.UserAddress(),
                              200, nothing.Callback());
    EXPECT_EQ(nothing.status, STATUS_SUCCESS);
    EXPECT_FALSE(first->done.Done());
    EXPECT_FALSE(third->done.Done());

    // The I/O manager's cancel reaches the cancel routine of every read left.
    ASSERT_EQ(user.Cancel(file), STATUS_SUCCESS);
    EXPECT_EQ(first->done.status, STATUS_CANCELLED);
    EXPECT_EQ(third->done.status, STATUS_CANCELLED);
    EXPECT_EQ(first->done.information, 0u);

    // Without an instance, IOCTL_CANCEL_READ fails.
    PFILE_OBJECT bare = user.Open();
    Completion refused;
    kernel.Io().DeviceControl(*user.process, bare, IOCTL_CANCEL_READ, 0, 0, unused.UserAddress(),
                              200, refused.Callback());
    EXPECT_EQ(refused.status, STATUS_UNSUCCESSFUL);
}

TEST_F(Ferrox5Frames, ClosingTheHandleCompletesItsReadsAsClosed) {
    PFILE_OBJECT other = Receiver();
    auto read = user.QueueRead(other, 100);
    ASSERT_EQ(user.Close(other), STATUS_SUCCESS);
    ASSERT_TRUE(read->done.Done());
    EXPECT_EQ(read->done.status, STATUS_CANCELLED);
    EXPECT_EQ(read->Header().status, NDIS_STATUS_CLOSING);
    // The binding stays for the other handle, which still receives.
    auto mine = user.QueueRead(file, 100);
    adapter->Receive(Frame(10));
    EXPECT_TRUE(mine->done.Done());
}

TEST_F(Ferrox5Frames, SendsCountAndZeroLengthSendsSucceedAtOnce) {
    iowindow::IoBuffer frame = user.Allocate(60);
    std::memcpy(frame.Data(), Frame(46).data(), 60);
    for (Answer answer : {Answer::Immediate, Answer::Pend}) {
        adapter->sendAnswer = answer;
        Completion write;
        kernel.Io().Write(*user.process, file, frame.UserAddress(), 60, write.Callback());
        Completion control;
        kernel.Io().DeviceControl(*user.process, file, IOCTL_SEND_FRAME, frame.UserAddress(), 60, 0,
                                  0, control.Callback());
        ASSERT_TRUE(write.Wait());
        ASSERT_TRUE(control.Wait());
        EXPECT_EQ(write.status, STATUS_SUCCESS);
        EXPECT_EQ(control.status, STATUS_SUCCESS);
    }
    const auto sent = adapter->SentFrames();
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& bytes : sent) {
        EXPECT_EQ(bytes, Frame(46));
    }
    EXPECT_EQ(Counter(OID_GEN_XMIT_OK), 4u);

    Completion emptyWrite;
    EXPECT_EQ(kernel.Io().Write(*user.process, file, frame.UserAddress(), 0, emptyWrite.Callback()),
              STATUS_SUCCESS);
    Completion emptyControl;
    kernel.Io().DeviceControl(*user.process, file, IOCTL_SEND_FRAME, 0, 0, 0, 0,
                              emptyControl.Callback());
    EXPECT_EQ(emptyWrite.status, STATUS_SUCCESS);
    EXPECT_EQ(emptyControl.status, STATUS_SUCCESS);
    EXPECT_EQ(adapter->SentFrames().size(), 4u);
    EXPECT_EQ(Counter(OID_GEN_XMIT_OK), 6u);

    // Without a binding.
    PFILE_OBJECT bare = user.Open();
    Completion unbound;
    kernel.Io().Write(*user.process, bare, frame.UserAddress(), 60, unbound.Callback());
    EXPECT_EQ(unbound.status, STATUS_UNSUCCESSFUL);
    Completion unboundControl;
    kernel.Io().DeviceControl(*user.process, bare, IOCTL_SEND_FRAME, frame.UserAddress(), 60, 0, 0,
                              unboundControl.Callback());
    EXPECT_EQ(unboundControl.status, STATUS_INVALID_HANDLE);
}

TEST_F(Ferrox5Frames, SendsBeyondThePoolFailWithNoMemory) {
    adapter->sendAnswer = Answer::Hold;
    iowindow::IoBuffer frame = user.Allocate(60);
    std::vector<std::unique_ptr<Completion>> sends;
    for (int i = 0; i < 33; ++i) {
        sends.push_back(std::make_unique<Completion>());
        kernel.Io().DeviceControl(*user.process, file, IOCTL_SEND_FRAME, frame.UserAddress(), 60, 0,
                                  0, sends.back()->Callback());
    }
    ASSERT_TRUE(sends.back()->Done());
    EXPECT_EQ(sends.back()->status, STATUS_NO_MEMORY);
    EXPECT_EQ(Counter(OID_DRV_XMIT_NO_DESCRIPTOR), 1u);
    adapter->ReleaseHeld();
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(sends[i]->Wait());
        EXPECT_EQ(sends[i]->status, STATUS_SUCCESS);
    }
}

}  // namespace
}  // namespace ferrox5_test
