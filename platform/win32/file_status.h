// The Win32 error a file or device call reports for the NTSTATUS its request ended with.
#pragma once

#include "win32/ntstatus.h"
#include "win32/types.h"

// The connection to simhost broke while a request was on its way or running.
inline constexpr NTSTATUS STATUS_PIPE_BROKEN = status_detail::Value(0xC000014B);
inline constexpr LONG ERROR_BROKEN_PIPE = 109;
inline constexpr LONG ERROR_NOACCESS = 998;
inline constexpr LONG ERROR_DEV_NOT_EXIST = 55;

namespace win32 {

// The published mapping for the statuses our kernel side produces; ERROR_GEN_FAILURE for an
// error it does not know (never ERROR_SUCCESS for a failure).
DWORD Win32ErrorFromStatus(NTSTATUS status);

// Severity "error" (0xC...): the request failed and its output is not copied back. Warnings
// such as STATUS_BUFFER_OVERFLOW still return their bytes.
constexpr bool IsErrorStatus(NTSTATUS status) {
    return (static_cast<ULONG>(status) >> 30) == 3;
}

}  // namespace win32
