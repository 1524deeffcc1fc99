// The fast way between a process and simhost, inside the process's I/O window (shared memory
// both sides map): the request channel carries every frame the process sends after Hello, and
// an answer slot carries the answer to one request back to the thread that waits for it.
// Neither needs a socket read or a second thread: a side that finds the other asleep wakes it
// with a futex on the shared word, and a side that finds it awake does not.
//
// The channel is two such rings one after the other: the requests, which the process writes and
// simhost reads, and then the completions of requests that pended, which simhost writes and the
// process's reader takes out (many in one wake-up when they come fast, where the socket carried
// one frame each). simhost never waits for room in the completion ring: a completion that does
// not fit goes over the socket. The process's reader sleeps in poll on the socket, so simhost
// wakes it with a frame there (an IoCompleted of io 0, which names no request), and only when
// it announced that it sleeps.
//
// Each ring of bytes sits behind a 16-byte head (here for the requests):
//   +0  produced   bytes the process has written, ever (u32, wraps)   written by the process
//   +4  sleeping   1 while simhost waits for bytes (futex word)       both
//   +8  consumed   bytes simhost has taken out, ever (u32, wraps)    written by simhost
//   +12 wanting    1 while the process waits for room (futex word)    both
//   +16 the ring, kChannelRingSize bytes
// Each side keeps its own counter privately and only publishes it, so nothing the other side
// writes there can move it; simhost treats a `produced` more than a ring ahead as a violation.
//
// An answer slot is kAnswerSlotSize bytes: state, the length of the answer's frame, the frame.
// simhost writes the frame and then sets the state to kSlotReady, waking the process if it had
// marked the slot kSlotWaiting; an answer too long for the slot goes over the socket instead,
// and the state says so (kSlotOnSocket).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "win32/types.h"

namespace transport {

inline constexpr std::uint32_t kChannelHeadSize = 16;
inline constexpr std::uint32_t kChannelRingSize = 64 * 1024;
inline constexpr std::uint32_t kChannelRingBytes = kChannelHeadSize + kChannelRingSize;
// Where the completion ring starts in the channel.
inline constexpr std::uint32_t kCompletionRingOffset = kChannelRingBytes;
inline constexpr std::uint32_t kChannelSize = 2 * kChannelRingBytes;

// The longest simhost sleeps on a channel without looking at its own stop flag.
inline constexpr std::chrono::milliseconds kChannelWaitBound{500};

inline constexpr std::uint32_t kAnswerSlotSize = 1024;
inline constexpr std::uint32_t kAnswerSlotFrameBytes = kAnswerSlotSize - 8;
enum SlotState : std::uint32_t {
    kSlotPending = 0,   // asked, not answered
    kSlotWaiting = 1,   // asked, and the process sleeps on the slot
    kSlotReady = 2,     // the answer's frame is in the slot
    kSlotBroken = 3,    // the connection ended first (set by the process itself)
    kSlotOnSocket = 4,  // the answer did not fit and comes over the socket
};

// Futex waits and wakes on a word of shared memory (another process may wait on or wake it).
// A wait returns when the word is no longer `expected`, when woken, or after `timeout`.
void WaitOnSharedWord(std::atomic<std::uint32_t>& word, std::uint32_t expected,
                      std::chrono::milliseconds timeout);
void WaitOnSharedWord(std::atomic<std::uint32_t>& word, std::uint32_t expected);
void WakeSharedWord(std::atomic<std::uint32_t>& word);

// A 4-byte-aligned u32 of mapped shared memory, as an atomic.
std::atomic<std::uint32_t>& SharedWord(BYTE* at);

// The process's end of a channel: one writer at a time (the caller serialises).
class ChannelWriter {
  public:
    ChannelWriter() = default;
    // `channel`: kChannelSize bytes, 4-byte aligned, zero-filled.
    explicit ChannelWriter(BYTE* channel) : channel(channel) {}
    explicit operator bool() const { return channel != nullptr; }

    // Puts `bytes` (at most kChannelRingSize) into the ring, waiting while it is too full;
    // false, having written nothing, when `closed` holds before there is room. `wakeReader` is
    // set when simhost sleeps and must be woken (WakeReader): the caller does that after letting
    // other writers in, as the wake-up is the slow part.
    bool Write(std::span<const BYTE> bytes, const std::atomic<bool>& closed, bool& wakeReader);
    // As Write, but never waits: false, having written nothing, when there is no room.
    bool TryWrite(std::span<const BYTE> bytes, bool& wakeReader);
    void WakeReader();
    // Wakes a writer waiting for room so it sees `closed`.
    void WakeWriter();

  private:
    // Copies `bytes` in at `produced` (room is there) and publishes them.
    void Put(std::span<const BYTE> bytes, bool& wakeReader);

    BYTE* channel = nullptr;
    std::uint32_t produced = 0;
};

// simhost's end of a channel: one reader.
class ChannelReader {
  public:
    ChannelReader() = default;
    explicit ChannelReader(BYTE* channel) : channel(channel) {}
    explicit operator bool() const { return channel != nullptr; }

    // Takes out what is there, at most `into.size()` bytes; -1 when the process claims more
    // than a ring of bytes is waiting (a violation).
    long Read(std::span<BYTE> into);
    // For a reader that sleeps elsewhere (in poll, woken by the writer's frame on the socket):
    // announces the sleep and returns true, or false when bytes came meanwhile and it should
    // not sleep. EndSleep after waking, either way.
    bool PrepareSleep();
    void EndSleep();
    // Sleeps until bytes arrive, or `stop` holds and Wake is called, or kChannelWaitBound has
    // passed (whatever the process wrote to the shared words); returns at once when bytes are
    // there or `stop` holds already. It may also return for no reason.
    void Wait(const std::atomic<bool>& stop);
    // Ends a Wait from another thread: set `stop` first.
    void Wake();

  private:
    BYTE* channel = nullptr;
    std::uint32_t consumed = 0;
};

// simhost's side of an answer slot: puts the answer's frame there and wakes the process if it
// sleeps on it. False when the frame does not fit: the slot then says kSlotOnSocket, and the
// caller sends the frame over the socket.
bool AnswerInSlot(BYTE* slot, std::span<const BYTE> frame);
// The process's side: waits until the slot is no longer pending, and returns its state; then
// SlotFrame gives the answer's frame (empty if simhost's length is impossible).
SlotState WaitForSlot(BYTE* slot);
std::span<const BYTE> SlotFrame(const BYTE* slot);
// Marks a slot still pending as broken and wakes its waiter; false when it was answered first.
bool BreakSlot(BYTE* slot);

}  // namespace transport
