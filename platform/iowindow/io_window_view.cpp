/*
 * Gives the kernel side a range of memory to resolve user addresses against, taken either from a
 * window living in this process or from a new shared mapping of a descriptor. Both routes end in
 * the same base, size and user base, so Translate works alike for both. The ownership flag decides
 * whether Unmap releases the memory, and a move hands that duty to the new view.
 */
#include "iowindow/io_window_view.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <utility>

namespace iowindow {

IoWindowView::IoWindowView(std::shared_ptr<IoWindow> viewed) : window(std::move(viewed)) {
    if (window) {
        base = window->MappingBase();
        size = window->Size();
        userBase = window->UserBase();
    }
}

IoWindowView::IoWindowView(BYTE* base, std::size_t size, ULONG userBase, bool ownsMapping)
    : base(base), size(size), userBase(userBase), ownsMapping(ownsMapping) {}

std::optional<IoWindowView> IoWindowView::Map(int fd, std::size_t size, ULONG userBase) {
    // With the default user base of 0x40000000 the size may reach 0xC0000000, which puts the last
    // byte at 0xFFFFFFFF.
    if (size == 0 || userBase < kUserBase || size > (std::size_t{1} << 32) - userBase) {
        return std::nullopt;
    }
    const int seals = fcntl(fd, F_GET_SEALS);  // fails for anything but a memfd
    struct stat info {};
    // The shrink seal is read before the length, so the length fstat reports cannot drop
    // afterwards.
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0 || fstat(fd, &info) != 0 ||
        static_cast<std::size_t>(info.st_size) < size) {
        return std::nullopt;
    }
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, fd, 0);
    if (mapping == MAP_FAILED) {
        return std::nullopt;
    }
    return IoWindowView(static_cast<BYTE*>(mapping), size, userBase, true);
}

// The source keeps size 0, so its Translate refuses every range and its destructor unmaps nothing.
IoWindowView::IoWindowView(IoWindowView&& other) noexcept
    : window(std::move(other.window)),
      base(std::exchange(other.base, nullptr)),
      size(std::exchange(other.size, 0)),
      userBase(other.userBase),
      ownsMapping(std::exchange(other.ownsMapping, false)) {}

IoWindowView& IoWindowView::operator=(IoWindowView&& other) noexcept {
    if (this != &other) {
        Unmap();
        window = std::move(other.window);
        base = std::exchange(other.base, nullptr);
        size = std::exchange(other.size, 0);
        userBase = other.userBase;
        ownsMapping = std::exchange(other.ownsMapping, false);
    }
    return *this;
}

IoWindowView::~IoWindowView() {
    Unmap();
}

void IoWindowView::Unmap() {
    if (ownsMapping && base != nullptr) {
        // munmap needs the base and size, so both are cleared only afterwards.
        munmap(base, size);
    }
    ownsMapping = false;
    base = nullptr;
    size = 0;
    window.reset();
}

BYTE* IoWindowView::Translate(ULONG userAddress, ULONG length) const {
    const std::optional<std::size_t> offset = WindowOffset(userBase, size, userAddress, length);
    return offset ? base + *offset : nullptr;
}

}  // namespace iowindow
