/*
 * Carries bytes and answers between two processes through shared memory. In a ring, the writer
 * copies bytes in, publishes its counter and then takes the reader's sleep mark, while the reader
 * raises that mark before looking at the counter. Whichever comes second sees the other, so no
 * wake-up is lost; the consumed counter and the wanting mark do the same in the other direction.
 * An answer slot has one state word, which settles who came first: the answer, the waiting thread
 * or the breaking of the slot.
 */
#include "simhost/transport/request_channel.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "win32/le.h"

namespace transport {

namespace {

constexpr std::size_t kProduced = 0;
constexpr std::size_t kSleeping = 4;
constexpr std::size_t kConsumed = 8;
constexpr std::size_t kWanting = 12;

// The result is dropped: a wake-up, a timeout, a signal and a changed word all look alike, so
// callers must look at the shared state again.
void Futex(std::atomic<std::uint32_t>& word, int op, std::uint32_t value, const timespec* timeout) {
    // Not FUTEX_PRIVATE: the word lives in memory another process maps too.
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), op, value, timeout, nullptr, 0);
}

}  // namespace

std::atomic<std::uint32_t>& SharedWord(BYTE* at) {
    // A lock-based atomic would keep its lock outside the shared word, where the other process
    // could not honour it.
    static_assert(sizeof(std::atomic<std::uint32_t>) == 4 &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    return *reinterpret_cast<std::atomic<std::uint32_t>*>(at);
}

void WaitOnSharedWord(std::atomic<std::uint32_t>& word, std::uint32_t expected,
                      std::chrono::milliseconds timeout) {
    // The nanosecond part must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    const timespec relative{static_cast<time_t>(timeout.count() / 1000),
                            static_cast<long>(timeout.count() % 1000) * 1000000L};
    Futex(word, FUTEX_WAIT, expected, &relative);
}

void WaitOnSharedWord(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    Futex(word, FUTEX_WAIT, expected, nullptr);
}

void WakeSharedWord(std::atomic<std::uint32_t>& word) {
    Futex(word, FUTEX_WAKE, 1, nullptr);
}

bool ChannelWriter::Write(std::span<const BYTE> bytes, const std::atomic<bool>& closed,
                          bool& wakeReader) {
    wakeReader = false;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // Tested on the full size, before the narrowed one is used; more than a ring would never find
    // room.
    if (bytes.size() > kChannelRingSize) {
        return false;
    }
    if (size == 0) {
        return true;  // nothing to put in (and an empty span may have no data to copy from)
    }
    std::atomic<std::uint32_t>& consumed = SharedWord(channel + kConsumed);
    std::atomic<std::uint32_t>& wanting = SharedWord(channel + kWanting);
    // Unsigned subtraction survives the wrap of the counters: produced 10 and consumed 0xFFFFFFFA
    // give 16 bytes in use.
    auto room = [&] { return kChannelRingSize - (produced - consumed.load()) >= size; };
    while (!room()) {
        if (closed.load()) {
            return false;
        }
        // Announced before the second look at the room, so a reader that frees bytes in between
        // either is seen here or sees the mark.
        wanting.store(1);
        if (room()) {
            wanting.store(0);
            break;
        }
        // Bounded, so a close is seen even if nobody wakes us.
        WaitOnSharedWord(wanting, 1, std::chrono::milliseconds(50));
    }
    Put(bytes, wakeReader);
    return true;
}

bool ChannelWriter::TryWrite(std::span<const BYTE> bytes, bool& wakeReader) {
    wakeReader = false;
    if (bytes.size() > kChannelRingSize) {
        return false;
    }
    // `consumed` is the reader's to write: whatever it claims, the bytes land inside the ring.
    const std::uint32_t used = produced - SharedWord(channel + kConsumed).load();
    // The first test keeps the subtraction in the second from wrapping to a huge amount of room.
    if (used > kChannelRingSize || kChannelRingSize - used < bytes.size()) {
        return false;
    }
    if (!bytes.empty()) {
        Put(bytes, wakeReader);
    }
    return true;
}

void ChannelWriter::Put(std::span<const BYTE> bytes, bool& wakeReader) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    BYTE* ring = channel + kChannelHeadSize;
    // The ring size divides 2^32, so positions run on smoothly when the counter wraps. At position
    // 65530, 10 bytes split into 6 at the end and 4 at the start.
    const std::uint32_t at = produced % kChannelRingSize;
    const std::uint32_t first = std::min(size, kChannelRingSize - at);
    std::memcpy(ring + at, bytes.data(), first);
    std::memcpy(ring, bytes.data() + first, size - first);
    produced += size;
    // Published only after both copies, so a reader that sees the count finds the bytes.
    SharedWord(channel + kProduced).store(produced);
    // The exchange clears the mark, so only one write is told to wake a given sleep.
    wakeReader = SharedWord(channel + kSleeping).exchange(0) == 1;
}

void ChannelWriter::WakeReader() {
    // Put has already cleared the word, so a reader just about to sleep on 1 does not.
    WakeSharedWord(SharedWord(channel + kSleeping));
}

void ChannelWriter::WakeWriter() {
    std::atomic<std::uint32_t>& wanting = SharedWord(channel + kWanting);
    // Cleared first, so a writer between its last look and the futex call returns at once and
    // tests `closed` again.
    wanting.store(0);
    WakeSharedWord(wanting);
}

long ChannelReader::Read(std::span<BYTE> into) {
    const std::uint32_t waiting = SharedWord(channel + kProduced).load() - consumed;
    if (waiting > kChannelRingSize) {
        return -1;
    }
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(waiting, into.size()));
    const BYTE* ring = channel + kChannelHeadSize;
    const std::uint32_t at = consumed % kChannelRingSize;
    const std::uint32_t first = std::min(size, kChannelRingSize - at);
    std::memcpy(into.data(), ring + at, first);
    std::memcpy(into.data() + first, ring, size - first);
    consumed += size;
    // This hands the space back to the writer, which may overwrite it at once, so the copies must
    // come first.
    SharedWord(channel + kConsumed).store(consumed);
    std::atomic<std::uint32_t>& wanting = SharedWord(channel + kWanting);
    // Any freed bytes wake the writer, even if they are too few for it; its loop measures the room
    // again.
    if (size > 0 && wanting.exchange(0) == 1) {
        WakeSharedWord(wanting);
    }
    return size;
}

bool ChannelReader::PrepareSleep() {
    std::atomic<std::uint32_t>& sleeping = SharedWord(channel + kSleeping);
    sleeping.store(1);
    // Looked at after announcing the sleep, or the writer sees the announcement and wakes us.
    if (SharedWord(channel + kProduced).load() != consumed) {
        sleeping.store(0);
        return false;
    }
    return true;
}

void ChannelReader::EndSleep() {
    // Needed when something other than the writer ended the sleep; a mark left at 1 would make the
    // next write ask for a needless wake-up.
    SharedWord(channel + kSleeping).store(0);
}

void ChannelReader::Wait(const std::atomic<bool>& stop) {
    std::atomic<std::uint32_t>& produced = SharedWord(channel + kProduced);
    std::atomic<std::uint32_t>& sleeping = SharedWord(channel + kSleeping);
    sleeping.store(1);
    // Seen after announcing the sleep, or the writer sees the announcement and wakes us.
    // Bounded: the word is the process's to write too, and one that sets it back to 1 just
    // after Wake cleared it would otherwise park this thread for good.
    if (produced.load() == consumed && !stop.load()) {
        WaitOnSharedWord(sleeping, 1, kChannelWaitBound);
    }
    sleeping.store(0);
}

void ChannelReader::Wake() {
    std::atomic<std::uint32_t>& sleeping = SharedWord(channel + kSleeping);
    // With `stop` set first, a Wait that raises the mark after this sees `stop`, and one that
    // raised it before finds the word changed.
    sleeping.store(0);
    WakeSharedWord(sleeping);
}

bool AnswerInSlot(BYTE* slot, std::span<const BYTE> frame) {
    std::uint32_t state = kSlotOnSocket;
    if (frame.size() <= kAnswerSlotFrameBytes) {
        // Length and frame go in before the state, as the process may read them as soon as it sees
        // kSlotReady.
        le::Store<std::uint32_t>(slot + 4, static_cast<std::uint32_t>(frame.size()));
        std::memcpy(slot + 8, frame.data(), frame.size());
        state = kSlotReady;
    }
    std::atomic<std::uint32_t>& word = SharedWord(slot);
    if (word.exchange(state) == kSlotWaiting) {
        WakeSharedWord(word);
    }
    return state == kSlotReady;
}

SlotState WaitForSlot(BYTE* slot) {
    std::atomic<std::uint32_t>& state = SharedWord(slot);
    for (;;) {
        std::uint32_t seen = kSlotPending;
        // A pending slot becomes kSlotWaiting and the thread sleeps. Otherwise `seen` receives the
        // real state: 1 means sleep again, 2 or more is final.
        if (!state.compare_exchange_strong(seen, kSlotWaiting) && seen >= kSlotReady) {
            return static_cast<SlotState>(seen);
        }
        WaitOnSharedWord(state, kSlotWaiting);
    }
}

std::span<const BYTE> SlotFrame(const BYTE* slot) {
    // Copied once, so the length that is tested is the length that is used. The span returned
    // points into the slot and lasts only as long as its contents.
    const std::uint32_t length = le::Load<std::uint32_t>(slot + 4);
    if (length > kAnswerSlotFrameBytes) {
        return {};
    }
    return {slot + 8, length};
}

bool BreakSlot(BYTE* slot) {
    std::atomic<std::uint32_t>& state = SharedWord(slot);
    std::uint32_t seen = state.load();
    while (seen < kSlotReady) {
        // A failed exchange reloads `seen`, so a move from pending to waiting is tried again and
        // an answer ends the loop.
        if (state.compare_exchange_weak(seen, kSlotBroken)) {
            WakeSharedWord(state);
            return true;
        }
    }
    return false;
}

}  // namespace transport
