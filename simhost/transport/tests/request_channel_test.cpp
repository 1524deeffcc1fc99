// The request channel and the answer slots: bytes cross the ring in order through every wrap
// while the writer waits for room and the reader sleeps for bytes; a claim of more than a ring is
// refused; a slot wakes its waiter when answered or broken, whichever comes first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "simhost/transport/codec.h"
#include "simhost/transport/request_channel.h"

namespace transport {
namespace {

struct Channel {
    std::vector<std::uint32_t> words = std::vector<std::uint32_t>(kChannelSize / 4, 0);
    BYTE* Data() { return reinterpret_cast<BYTE*>(words.data()); }
};

TEST(RequestChannelTest, BytesArriveInOrderThroughEveryWrapWhileBothSidesWait) {
    Channel memory;
    ChannelWriter writer(memory.Data());
    ChannelReader reader(memory.Data());
    // Writes of many sizes, up to a whole ring, so the writer waits for room and the reader for
    // bytes, over several times the ring.
    std::vector<BYTE> sent;
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; sent.size() < 8 * kChannelRingSize; ++i) {
        const std::size_t size = i % 7 == 6 ? kChannelRingSize : (i * 977) % 9000 + 1;
        sizes.push_back(size);
        for (std::size_t j = 0; j < size; ++j) {
            sent.push_back(static_cast<BYTE>(sent.size() * 31 + 7));
        }
    }
    const std::atomic<bool> never{false};
    std::thread writing([&] {
        std::size_t at = 0;
        for (std::size_t size : sizes) {
            bool wake = false;
            ASSERT_TRUE(writer.Write(std::span<const BYTE>(sent.data() + at, size), never, wake));
            if (wake) {
                writer.WakeReader();
            }
            at += size;
        }
    });
    std::vector<BYTE> received;
    BYTE buffer[5000];
    while (received.size() < sent.size()) {
        const long n = reader.Read(buffer);
        ASSERT_GE(n, 0);
        if (n == 0) {
            reader.Wait(never);
        }
        received.insert(received.end(), buffer, buffer + n);
    }
    writing.join();
    EXPECT_EQ(received, sent);
    EXPECT_EQ(reader.Read(buffer), 0);
}

TEST(RequestChannelTest, AClaimOfMoreThanARingIsRefusedAndAWriteTooBigIsNotMade) {
    Channel memory;
    ChannelReader reader(memory.Data());
    SharedWord(memory.Data()).store(kChannelRingSize + 1);  // what the process says it wrote
    BYTE buffer[64];
    EXPECT_EQ(reader.Read(buffer), -1);

    Channel other;
    ChannelWriter writer(other.Data());
    std::vector<BYTE> tooBig(kChannelRingSize + 1);
    const std::atomic<bool> never{false};
    bool wake = false;
    EXPECT_FALSE(writer.Write(tooBig, never, wake));
    EXPECT_EQ(SharedWord(other.Data()).load(), 0u);
    // An empty write (a span without data) puts nothing in and copies from nowhere.
    EXPECT_TRUE(writer.Write({}, never, wake));
    EXPECT_EQ(SharedWord(other.Data()).load(), 0u);
}

TEST(RequestChannelTest, AClosedWriterGivesUpWaitingForRoom) {
    Channel memory;
    ChannelWriter writer(memory.Data());
    std::vector<BYTE> ring(kChannelRingSize);
    std::atomic<bool> closed{false};
    bool wake = false;
    ASSERT_TRUE(writer.Write(ring, closed, wake));
    std::atomic<bool> written{true};
    std::thread waiting([&] {
        bool ignored = false;
        written = writer.Write(ring, closed, ignored);
    });
    closed = true;
    writer.WakeWriter();
    waiting.join();
    EXPECT_FALSE(written.load());
}

TEST(RequestChannelTest, AReaderWaitingForBytesWakesWhenStopped) {
    Channel memory;
    ChannelReader reader(memory.Data());
    std::atomic<bool> stop{false};
    std::thread waiting([&] {
        while (!stop.load()) {
            reader.Wait(stop);
        }
    });
    stop = true;
    reader.Wake();
    waiting.join();
    reader.Wait(stop);  // returns at once: stop holds
}

TEST(RequestChannelTest, AReaderWhoseWakeWasLostStillSeesItsStopInBoundedTime) {
    Channel memory;
    ChannelReader reader(memory.Data());
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    std::thread waiting([&] {
        while (!stop.load()) {
            reader.Wait(stop);
        }
        ended = true;
    });
    // The process keeps the sleeping word at 1, so the reader sleeps whatever Wake cleared, and
    // no Wake comes: only the bound ends the sleep.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::atomic<std::uint32_t>& sleeping = SharedWord(memory.Data() + 4);
    for (int i = 0; i < 20; ++i) {
        sleeping.store(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    while (!ended.load() && std::chrono::steady_clock::now() < deadline) {
        sleeping.store(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ended.load()) << "the reader slept past its bound";
    reader.Wake();
    waiting.join();
}

// simhost's side of the completion ring never waits: a write without room is refused whole,
// also when the process's consumed count is a lie, and the reader is to be woken only after it
// announced its sleep, once.
TEST(CompletionRingTest, AWriteWithoutRoomIsRefusedAndOnlyAnAnnouncedSleepAsksForAWakeUp) {
    Channel memory;
    BYTE* ring = memory.Data() + kCompletionRingOffset;
    ChannelWriter writer(ring);
    ChannelReader reader(ring);
    std::vector<BYTE> frame(24, 7);
    bool wake = true;
    ASSERT_TRUE(writer.TryWrite(frame, wake));
    EXPECT_FALSE(wake) << "the reader never said it sleeps";

    EXPECT_FALSE(reader.PrepareSleep()) << "bytes are waiting";
    reader.EndSleep();
    BYTE buffer[kChannelRingSize];
    EXPECT_EQ(reader.Read(buffer), 24);
    ASSERT_TRUE(reader.PrepareSleep());
    ASSERT_TRUE(writer.TryWrite(frame, wake));
    EXPECT_TRUE(wake);
    ASSERT_TRUE(writer.TryWrite(frame, wake));
    EXPECT_FALSE(wake) << "one wake-up per announced sleep";
    reader.EndSleep();
    EXPECT_EQ(reader.Read(buffer), 48);

    std::vector<BYTE> rest(kChannelRingSize - 8);
    ASSERT_TRUE(writer.TryWrite(rest, wake));
    EXPECT_FALSE(writer.TryWrite(frame, wake)) << "8 bytes of room for 24";
    EXPECT_TRUE(writer.TryWrite(std::span<const BYTE>(frame.data(), 8), wake));
    EXPECT_EQ(reader.Read(buffer), static_cast<long>(kChannelRingSize));

    // A process claiming to have taken out more than was written gets no writes at all.
    SharedWord(ring + 8).store(SharedWord(ring).load() + 100);
    EXPECT_FALSE(writer.TryWrite(frame, wake));
    std::vector<BYTE> tooBig(kChannelRingSize + 1);
    SharedWord(ring + 8).store(SharedWord(ring).load());
    EXPECT_FALSE(writer.TryWrite(tooBig, wake));
    EXPECT_TRUE(writer.TryWrite(frame, wake));
}

TEST(AnswerSlotTest, AWaiterWakesWithTheAnswerOrWithTheBreakWhicheverComesFirst) {
    std::vector<std::uint32_t> words(kAnswerSlotSize / 4, 0);
    BYTE* slot = reinterpret_cast<BYTE*>(words.data());
    const Frame answer = Encode(7, IoAnswer{0x103, 1, static_cast<std::int32_t>(0xC0000120), 77});

    EXPECT_TRUE(AnswerInSlot(slot, answer));  // answered before anyone waits
    EXPECT_EQ(WaitForSlot(slot), kSlotReady);
    EXPECT_FALSE(BreakSlot(slot)) << "an answered slot keeps its answer";
    const std::span<const BYTE> frame = SlotFrame(slot);
    EXPECT_EQ(Frame(frame.begin(), frame.end()), answer);

    for (const bool answered : {true, false}) {
        SharedWord(slot).store(kSlotPending);
        std::atomic<SlotState> woke{kSlotPending};
        std::thread waiting([&] { woke = WaitForSlot(slot); });
        if (answered) {
            AnswerInSlot(slot, answer);
        } else {
            EXPECT_TRUE(BreakSlot(slot));
        }
        waiting.join();
        EXPECT_EQ(woke.load(), answered ? kSlotReady : kSlotBroken);
    }
}

TEST(AnswerSlotTest, AnAnswerTooLongForTheSlotIsSentElsewhereAndAnImpossibleLengthReadsEmpty) {
    std::vector<std::uint32_t> words(kAnswerSlotSize / 4, 0);
    BYTE* slot = reinterpret_cast<BYTE*>(words.data());
    EXPECT_FALSE(AnswerInSlot(slot, Frame(kAnswerSlotFrameBytes + 1, 0)));
    EXPECT_EQ(WaitForSlot(slot), kSlotOnSocket);
    EXPECT_TRUE(AnswerInSlot(slot, Frame(kAnswerSlotFrameBytes, 1)));
    EXPECT_EQ(SlotFrame(slot).size(), kAnswerSlotFrameBytes);
    words[1] = kAnswerSlotFrameBytes + 1;  // a length simhost never writes
    EXPECT_TRUE(SlotFrame(slot).empty());
}

}  // namespace
}  // namespace transport
