#include "iowindow/block_allocator.h"

#include <algorithm>
#include <bit>
#include <new>

namespace iowindow {

BlockAllocator::BlockAllocator(std::size_t size) : size(size) {}

std::optional<Block> BlockAllocator::Allocate(std::size_t bytes) {
    const std::size_t rounded = std::bit_ceil(bytes < kMinBlock ? kMinBlock : bytes);
    if (rounded == 0 || rounded > size) {  // bit_ceil overflowed, or larger than the range
        return std::nullopt;
    }
    const auto sizeClass = static_cast<std::uint8_t>(std::countr_zero(rounded / kMinBlock));
    SizeClass& cls = classes[sizeClass];
    std::lock_guard guard(cls.lock);
    if (!cls.free.empty()) {
        const std::uint32_t offset = cls.free.back();
        cls.free.pop_back();
        return Block{offset, sizeClass};
    }
    // Free must never allocate (it runs in destructors), so the free list always has room for
    // every block of its class: made here, before a new block exists.
    if (cls.free.capacity() < cls.blocks + 1) {
        try {
            cls.free.reserve(std::max<std::size_t>(16, 2 * cls.free.capacity()));
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    const std::optional<std::uint32_t> offset = Carve(rounded);
    if (!offset) {
        return std::nullopt;
    }
    ++cls.blocks;
    return Block{*offset, sizeClass};
}

void BlockAllocator::Free(Block block) {
    SizeClass& cls = classes[block.sizeClass];
    std::lock_guard guard(cls.lock);
    cls.free.push_back(block.offset);
}

std::optional<std::uint32_t> BlockAllocator::Carve(std::size_t blockSize) {
    std::size_t start = carved.load(std::memory_order_relaxed);
    do {
        if (blockSize > size - start) {
            return std::nullopt;
        }
    } while (!carved.compare_exchange_weak(start, start + blockSize, std::memory_order_relaxed));
    return static_cast<std::uint32_t>(start);
}

}  // namespace iowindow
