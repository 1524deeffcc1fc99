// Win32, SetupAPI and RPC error codes the system services answer with, beyond the common ones of
// win32/errors.h. SetupAPI's own codes have the customer bit and the SetupAPI facility set, so
// they are DWORDs as GetLastError returns them.
#pragma once

#include "win32/errors.h"
#include "win32/types.h"

inline constexpr LONG ERROR_INVALID_SERVICE_CONTROL = 1052;
inline constexpr LONG ERROR_SERVICE_DISABLED = 1058;
inline constexpr LONG ERROR_INVALID_USER_BUFFER = 1784;
// What a client of a stopped service's RPC interface gets.
inline constexpr LONG RPC_S_SERVER_UNAVAILABLE = 1722;

inline constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
inline constexpr DWORD ERROR_NO_CLASSINSTALL_PARAMS = 0xE0000215;
