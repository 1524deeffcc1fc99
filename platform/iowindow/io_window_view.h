// The kernel side's view of one process's I/O window: where its probe-and-lock of a user
// address ends up. Translate succeeds only for a range wholly inside that process's window, so
// a client can never make the kernel side read or write anywhere else.
//
// A view is either the same window in this process (the in-process transport and tests) or a
// second mapping of the window's memfd (simhost, which receives the descriptor from the process).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "iowindow/io_window.h"
#include "iowindow/user_range.h"
#include "win32/types.h"

namespace iowindow {

class IoWindowView {
  public:
    // The view of a window in this process; it keeps the window alive.
    explicit IoWindowView(std::shared_ptr<IoWindow> window);

    // Maps a window's memfd a second time. Refused (nothing) unless `fd` is a memfd sealed
    // against shrinking and at least `size` bytes long: the process on the other side must not
    // be able to pull pages from under this mapping. The caller keeps `fd`.
    static std::optional<IoWindowView> Map(int fd, std::size_t size, ULONG userBase = kUserBase);

    IoWindowView(IoWindowView&& other) noexcept;
    IoWindowView& operator=(IoWindowView&& other) noexcept;
    IoWindowView(const IoWindowView&) = delete;
    IoWindowView& operator=(const IoWindowView&) = delete;
    ~IoWindowView();

    // The kernel-side address of [userAddress, userAddress + length), or nullptr unless the
    // whole range lies inside the window (length 0 included: there is nothing to lock).
    BYTE* Translate(ULONG userAddress, ULONG length) const;

    ULONG UserBase() const { return userBase; }
    std::size_t Size() const { return size; }

  private:
    IoWindowView(BYTE* base, std::size_t size, ULONG userBase, bool ownsMapping);
    void Unmap();

    std::shared_ptr<IoWindow> window;  // the in-process window, when that is what we view
    BYTE* base = nullptr;
    std::size_t size = 0;
    ULONG userBase = kUserBase;
    bool ownsMapping = false;
};

}  // namespace iowindow
