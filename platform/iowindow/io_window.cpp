/*
 * Builds a sealed memfd, maps it shared, and lends out zeroed pieces of it as move-only buffers.
 * Make does the setup for both ForProcess and Create; Allocate then asks the BlockAllocator for an
 * offset and adds it to the mapping base for the pointer and to kUserBase for the 32-bit address.
 * A buffer that holds a block also holds a shared_ptr to its window, so the mapping outlives it,
 * and its release returns the block to the allocator.
 */
#include "iowindow/io_window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace iowindow {

namespace {

// Rounds up by integer division: with 4096-byte pages, 4097 gives 8192 and 4096 stays 4096.
std::size_t RoundToPages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// A memfd of `size` bytes, sealed so that neither side can shrink or grow it under the other's
// mapping (a shrunk memfd would fault the kernel side's reads). -1 on failure.
int MakeSealedMemfd(std::size_t size) {
    const int fd = memfd_create("iowindow", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return -1;
    }
    // The size must be set first, because F_SEAL_GROW would make ftruncate fail on the still empty
    // memfd.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

IoBuffer::IoBuffer(std::shared_ptr<IoWindow> window, Block block, BYTE* data, std::size_t size,
                   ULONG userAddress)
    : window(std::move(window)), block(block), data(data), size(size), userAddress(userAddress) {}

// The block is merely copied; the null data pointer is what stops the source from freeing it too.
IoBuffer::IoBuffer(IoBuffer&& other) noexcept
    : window(std::move(other.window)),
      block(other.block),
      data(std::exchange(other.data, nullptr)),
      size(std::exchange(other.size, 0)),
      userAddress(std::exchange(other.userAddress, 0)) {}

IoBuffer& IoBuffer::operator=(IoBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        window = std::move(other.window);
        block = other.block;
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
        userAddress = std::exchange(other.userAddress, 0);
    }
    return *this;
}

IoBuffer::~IoBuffer() {
    Release();
}

// Skips Free, so the allocator never reuses the block, yet still drops this buffer's hold on the
// window.
void IoBuffer::Abandon() {
    data = nullptr;
    size = 0;
    userAddress = 0;
    window.reset();
}

void IoBuffer::Release() {
    if (data != nullptr) {
        // Must come before the reset below, which may destroy the window and its allocator.
        window->Free(block);
        data = nullptr;
        size = 0;
        userAddress = 0;
    }
    window.reset();
}

IoWindow::IoWindow(int fd, BYTE* base, std::size_t size)
    : fd(fd), base(base), size(size), allocator(size) {}

IoWindow::~IoWindow() {
    munmap(base, size);
    close(fd);
}

std::shared_ptr<IoWindow> IoWindow::Make(std::size_t bytes, bool atFixedAddress) {
    if (bytes == 0 || bytes > kMaxWindowSize) {
        return nullptr;
    }
    const std::size_t size = RoundToPages(bytes);
    // Rounding up can push a size that passed the first check over the limit.
    if (size > kMaxWindowSize) {
        return nullptr;
    }
    const int fd = MakeSealedMemfd(size);
    if (fd < 0) {
        return nullptr;
    }
    // NORESERVE: the window costs nothing until a page of it is used.
    constexpr int kFlags = MAP_SHARED | MAP_NORESERVE;
    void* mapping = MAP_FAILED;
    if (atFixedAddress) {
        const auto wanted = reinterpret_cast<void*>(std::uintptr_t{kUserBase});
        // MAP_FIXED_NOREPLACE fails if the range is occupied instead of replacing what is mapped
        // there; the mmap below then takes any address.
        mapping = mmap(wanted, size, PROT_READ | PROT_WRITE, kFlags | MAP_FIXED_NOREPLACE, fd, 0);
    }
    if (mapping == MAP_FAILED) {
        mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, kFlags, fd, 0);
    }
    if (mapping == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    try {
        return std::shared_ptr<IoWindow>(new IoWindow(fd, static_cast<BYTE*>(mapping), size));
    } catch (...) {
        munmap(mapping, size);
        close(fd);
        return nullptr;
    }
}

IoWindow* IoWindow::ForProcess() {
    // Never destroyed: buffers may be released by static destructors of other objects.
    static const auto* const holder = new std::shared_ptr<IoWindow>(Make(kDefaultWindowSize, true));
    return holder->get();
}

std::shared_ptr<IoWindow> IoWindow::Create(std::size_t size) {
    return Make(size, false);
}

ULONG IoWindow::UserAddress(const void* p) const {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    // Testing the lower bound first keeps the unsigned subtraction from wrapping.
    if (address < start || address - start >= size) {
        return 0;
    }
    return static_cast<ULONG>(kUserBase + (address - start));
}

BYTE* IoWindow::Pointer(ULONG userAddress) const {
    const std::optional<std::size_t> offset = WindowOffset(kUserBase, size, userAddress, 1);
    return offset ? base + *offset : nullptr;
}

IoBuffer IoWindow::Allocate(std::size_t bytes) {
    const std::optional<Block> block = allocator.Allocate(bytes);
    if (!block) {
        return {};
    }
    BYTE* data = base + block->offset;
    // A reused block holds old contents. Only the requested bytes are cleared: 100 bytes occupy a
    // 128-byte block whose last 28 stay as they were.
    std::memset(data, 0, bytes);
    return IoBuffer(shared_from_this(), *block, data, bytes,
                    static_cast<ULONG>(kUserBase + block->offset));
}

}  // namespace iowindow
