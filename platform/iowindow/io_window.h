// The I/O window: the memory of a process that the kernel side may reach through a 32-bit
// pointer inside a request (a request record's information buffer, a read buffer). It is one
// shared memory object (memfd) of fixed size, mapped in the process and mapped again by the
// kernel side (IoWindowView). Its user addresses start at kUserBase; code turns pointers into
// user addresses and back only through UserAddress and Pointer, never by a cast.
//
// Buffers come from Allocate: RAII, move-only, zero-filled, safe from many threads.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "iowindow/block_allocator.h"
#include "iowindow/user_range.h"
#include "win32/types.h"

namespace iowindow {

class IoWindow;

// A buffer in an I/O window, freed when it goes out of scope. An empty IoBuffer (allocation
// failed, or moved from) has no data, size 0 and user address 0.
class IoBuffer {
  public:
    IoBuffer() = default;
    IoBuffer(IoBuffer&& other) noexcept;
    IoBuffer& operator=(IoBuffer&& other) noexcept;
    IoBuffer(const IoBuffer&) = delete;
    IoBuffer& operator=(const IoBuffer&) = delete;
    ~IoBuffer();

    BYTE* Data() const { return data; }
    std::size_t Size() const { return size; }
    std::span<BYTE> Bytes() const { return {data, size}; }
    ULONG UserAddress() const { return userAddress; }
    explicit operator bool() const { return data != nullptr; }
    // Lets go of the buffer without handing its block out again: for memory another process may
    // still write into. The block is the window's until the window goes.
    void Abandon();

  private:
    friend class IoWindow;
    IoBuffer(std::shared_ptr<IoWindow> window, Block block, BYTE* data, std::size_t size,
             ULONG userAddress);
    void Release();

    std::shared_ptr<IoWindow> window;  // keeps the mapping alive while the buffer is
    Block block;
    BYTE* data = nullptr;
    std::size_t size = 0;
    ULONG userAddress = 0;
};

class IoWindow : public std::enable_shared_from_this<IoWindow> {
  public:
    // The process's window, created on first use and mapped at the fixed address kUserBase when
    // that is free (else anywhere: user addresses are the same either way). Nullptr when the
    // system refuses the memfd or the mapping; the next call does not retry.
    static IoWindow* ForProcess();

    // A further window, mapped wherever the system likes: tests use one per simulated process.
    // `size` is rounded up to whole pages and at most kMaxWindowSize; nullptr on failure.
    static std::shared_ptr<IoWindow> Create(std::size_t size = kDefaultWindowSize);

    IoWindow(const IoWindow&) = delete;
    IoWindow& operator=(const IoWindow&) = delete;
    ~IoWindow();

    // The memfd (close-on-exec, sealed against shrinking and growing) and its size, to hand to
    // the kernel side. The window owns the descriptor.
    int Fd() const { return fd; }
    std::size_t Size() const { return size; }
    ULONG UserBase() const { return kUserBase; }
    BYTE* MappingBase() const { return base; }

    // The user address of a byte in the window, or 0 for a pointer outside it.
    ULONG UserAddress(const void* p) const;
    // The byte at a user address, or nullptr for an address outside the window.
    BYTE* Pointer(ULONG userAddress) const;

    // A zero-filled buffer of `bytes` (a 0-byte buffer still has an address); an empty IoBuffer
    // when the window has no room.
    IoBuffer Allocate(std::size_t bytes);

    // Bytes of the window handed out to size classes so far (a high-water mark).
    std::size_t BytesCarved() const { return allocator.Carved(); }

  private:
    friend class IoBuffer;
    IoWindow(int fd, BYTE* base, std::size_t size);
    static std::shared_ptr<IoWindow> Make(std::size_t size, bool atFixedAddress);
    void Free(Block block) { allocator.Free(block); }

    int fd;
    BYTE* base;
    std::size_t size;
    BlockAllocator allocator;
};

}  // namespace iowindow
