// Hands out blocks of a fixed range of offsets [0, size): the bookkeeping of an I/O window's
// allocator. Blocks come in power-of-two size classes from 64 bytes up; a freed block goes to
// its class's free list and is the next one that class hands out, and fresh blocks are carved
// from the untouched end of the range. The bookkeeping lives outside the range on purpose: the
// window is memory that the process and the kernel side write to, so nothing a buggy write
// into it does can corrupt the allocator.
//
// Safe from many threads: one lock per size class, and carving is a lock-free bump.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace iowindow {

struct Block {
    std::uint32_t offset = 0;
    std::uint8_t sizeClass = 0;
};

class BlockAllocator {
  public:
    static constexpr std::size_t kMinBlock = 64;
    static constexpr std::size_t kMaxClasses = 27;  // 64 bytes to 4 GiB

    // `size` is at most 4 GiB; blocks are 64-byte aligned offsets.
    explicit BlockAllocator(std::size_t size);

    // A block of at least `bytes` (0 counts as 1), or nothing when no block of that class is free
    // and the range has no room left for a new one.
    std::optional<Block> Allocate(std::size_t bytes);
    void Free(Block block);

    static constexpr std::size_t ClassSize(std::uint8_t sizeClass) {
        return kMinBlock << sizeClass;
    }
    // Bytes carved from the range so far (freed blocks stay carved, for reuse in their class).
    std::size_t Carved() const { return carved.load(std::memory_order_relaxed); }

  private:
    struct SizeClass {
        std::mutex lock;
        std::vector<std::uint32_t> free;  // offsets, most recently freed last
        std::size_t blocks = 0;           // carved for this class so far
    };

    std::optional<std::uint32_t> Carve(std::size_t blockSize);

    std::size_t size;
    std::atomic<std::size_t> carved{0};
    std::array<SizeClass, kMaxClasses> classes;
};

}  // namespace iowindow
