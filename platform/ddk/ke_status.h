// NTSTATUS values the kernel side needs beyond the shared set in win32/ntstatus.h, with their
// public numbers.
#pragma once

#include "win32/ntstatus.h"

inline constexpr NTSTATUS STATUS_WAIT_0 = 0x00000000;
inline constexpr NTSTATUS STATUS_TIMEOUT = 0x00000102;
inline constexpr NTSTATUS STATUS_INVALID_USER_BUFFER = status_detail::Value(0xC00000E8);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER_2 = status_detail::Value(0xC00000F0);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = status_detail::Value(0xC0000033);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = status_detail::Value(0xC0000035);
inline constexpr NTSTATUS STATUS_FILE_CLOSED = status_detail::Value(0xC0000128);
