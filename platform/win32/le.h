// Little-endian fields at a byte offset of a byte buffer. Records that cross a process, file or
// the driver boundary are little-endian and often unaligned (a capture header's 64-bit sequence
// number sits at offset 28, BSSID items follow each other at any length), so fields are read and
// written byte-wise: never through a cast pointer.
//
// Load/Store take a raw pointer and trust the caller; Read/Write take a span and an offset and
// refuse (std::nullopt / false) any field that would reach past the buffer, overflow included.
#pragma once

#include <bit>
#include <concepts>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include "win32/types.h"

namespace le {

static_assert(std::endian::native == std::endian::little,
              "the records are kept in host order on little-endian hosts only");

template <std::integral T>
constexpr T Load(const BYTE* p) {
    if (std::is_constant_evaluated()) {
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            value = static_cast<U>(value | (static_cast<U>(p[i]) << (8 * i)));
        }
        return static_cast<T>(value);
    }
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <std::integral T>
constexpr void Store(BYTE* p, T value) {
    if (std::is_constant_evaluated()) {
        using U = std::make_unsigned_t<T>;
        const U bits = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            p[i] = static_cast<BYTE>(bits >> (8 * i));
        }
        return;
    }
    std::memcpy(p, &value, sizeof(T));
}

// True when [offset, offset + width) lies inside a buffer of `size` bytes.
constexpr bool FitsIn(std::size_t size, std::size_t offset, std::size_t width) {
    return offset <= size && width <= size - offset;
}

template <std::integral T>
constexpr std::optional<T> Read(std::span<const BYTE> buffer, std::size_t offset) {
    if (!FitsIn(buffer.size(), offset, sizeof(T))) {
        return std::nullopt;
    }
    return Load<T>(buffer.data() + offset);
}

template <std::integral T>
constexpr bool Write(std::span<BYTE> buffer, std::size_t offset, T value) {
    if (!FitsIn(buffer.size(), offset, sizeof(T))) {
        return false;
    }
    Store<T>(buffer.data() + offset, value);
    return true;
}

// Named forms, so a reader sees the width at the call.
constexpr BYTE LoadU8(const BYTE* p) {
    return Load<BYTE>(p);
}
constexpr USHORT LoadU16(const BYTE* p) {
    return Load<USHORT>(p);
}
constexpr ULONG LoadU32(const BYTE* p) {
    return Load<ULONG>(p);
}
constexpr ULONGLONG LoadU64(const BYTE* p) {
    return Load<ULONGLONG>(p);
}
constexpr std::int8_t LoadI8(const BYTE* p) {
    return Load<std::int8_t>(p);
}
constexpr SHORT LoadI16(const BYTE* p) {
    return Load<SHORT>(p);
}
constexpr LONG LoadI32(const BYTE* p) {
    return Load<LONG>(p);
}
constexpr LONGLONG LoadI64(const BYTE* p) {
    return Load<LONGLONG>(p);
}

constexpr void StoreU8(BYTE* p, BYTE v) {
    Store(p, v);
}
constexpr void StoreU16(BYTE* p, USHORT v) {
    Store(p, v);
}
constexpr void StoreU32(BYTE* p, ULONG v) {
    Store(p, v);
}
constexpr void StoreU64(BYTE* p, ULONGLONG v) {
    Store(p, v);
}
constexpr void StoreI8(BYTE* p, std::int8_t v) {
    Store(p, v);
}
constexpr void StoreI16(BYTE* p, SHORT v) {
    Store(p, v);
}
constexpr void StoreI32(BYTE* p, LONG v) {
    Store(p, v);
}
constexpr void StoreI64(BYTE* p, LONGLONG v) {
    Store(p, v);
}

constexpr std::optional<BYTE> ReadU8(std::span<const BYTE> b, std::size_t off) {
    return Read<BYTE>(b, off);
}
constexpr std::optional<USHORT> ReadU16(std::span<const BYTE> b, std::size_t off) {
    return Read<USHORT>(b, off);
}
constexpr std::optional<ULONG> ReadU32(std::span<const BYTE> b, std::size_t off) {
    return Read<ULONG>(b, off);
}
constexpr std::optional<ULONGLONG> ReadU64(std::span<const BYTE> b, std::size_t off) {
    return Read<ULONGLONG>(b, off);
}
constexpr std::optional<std::int8_t> ReadI8(std::span<const BYTE> b, std::size_t off) {
    return Read<std::int8_t>(b, off);
}
constexpr std::optional<SHORT> ReadI16(std::span<const BYTE> b, std::size_t off) {
    return Read<SHORT>(b, off);
}
constexpr std::optional<LONG> ReadI32(std::span<const BYTE> b, std::size_t off) {
    return Read<LONG>(b, off);
}
constexpr std::optional<LONGLONG> ReadI64(std::span<const BYTE> b, std::size_t off) {
    return Read<LONGLONG>(b, off);
}

constexpr bool WriteU8(std::span<BYTE> b, std::size_t off, BYTE v) {
    return Write(b, off, v);
}
constexpr bool WriteU16(std::span<BYTE> b, std::size_t off, USHORT v) {
    return Write(b, off, v);
}
constexpr bool WriteU32(std::span<BYTE> b, std::size_t off, ULONG v) {
    return Write(b, off, v);
}
constexpr bool WriteU64(std::span<BYTE> b, std::size_t off, ULONGLONG v) {
    return Write(b, off, v);
}
constexpr bool WriteI8(std::span<BYTE> b, std::size_t off, std::int8_t v) {
    return Write(b, off, v);
}
constexpr bool WriteI16(std::span<BYTE> b, std::size_t off, SHORT v) {
    return Write(b, off, v);
}
constexpr bool WriteI32(std::span<BYTE> b, std::size_t off, LONG v) {
    return Write(b, off, v);
}
constexpr bool WriteI64(std::span<BYTE> b, std::size_t off, LONGLONG v) {
    return Write(b, off, v);
}

}  // namespace le
