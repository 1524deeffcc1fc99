// The one rule for turning a process's 32-bit user address into a place in its I/O window,
// shared by the window itself and the kernel side's view of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "win32/types.h"

namespace iowindow {

// Every window's user addresses start here, wherever the window is mapped.
inline constexpr ULONG kUserBase = 0x40000000;
inline constexpr std::size_t kDefaultWindowSize = std::size_t{64} << 20;
// The most a window may hold so that its user addresses stay below 2^32.
inline constexpr std::size_t kMaxWindowSize = (std::size_t{1} << 32) - kUserBase;

// The offset in a window (user addresses [userBase, userBase + windowSize)) of the range
// [address, address + length), or nothing unless the whole range lies inside. Length 0 is
// refused: there is nothing to lock, and no caller is handed a pointer to nothing. Computed in
// 64 bits, so an address + length that wraps 32 bits is refused rather than wrapped.
constexpr std::optional<std::size_t> WindowOffset(ULONG userBase, std::size_t windowSize,
                                                  ULONG address, ULONG length) {
    if (length == 0 || address < userBase) {
        return std::nullopt;
    }
    const std::uint64_t offset = std::uint64_t{address} - userBase;
    if (offset >= windowSize || length > windowSize - offset) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(offset);
}

}  // namespace iowindow
