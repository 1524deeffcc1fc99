// The service manager's values the suite uses, with their Win32 names and numbers, and the
// status record QueryServiceStatus fills.
#pragma once

#include "win32/types.h"

// Service types.
inline constexpr DWORD SERVICE_KERNEL_DRIVER = 0x00000001;
inline constexpr DWORD SERVICE_FILE_SYSTEM_DRIVER = 0x00000002;
inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x00000010;
inline constexpr DWORD SERVICE_WIN32_SHARE_PROCESS = 0x00000020;

// Start types.
inline constexpr DWORD SERVICE_BOOT_START = 0x00000000;
inline constexpr DWORD SERVICE_SYSTEM_START = 0x00000001;
inline constexpr DWORD SERVICE_AUTO_START = 0x00000002;
inline constexpr DWORD SERVICE_DEMAND_START = 0x00000003;
inline constexpr DWORD SERVICE_DISABLED = 0x00000004;

inline constexpr DWORD SERVICE_ERROR_IGNORE = 0x00000000;
inline constexpr DWORD SERVICE_ERROR_NORMAL = 0x00000001;

// States.
inline constexpr DWORD SERVICE_STOPPED = 0x00000001;
inline constexpr DWORD SERVICE_START_PENDING = 0x00000002;
inline constexpr DWORD SERVICE_STOP_PENDING = 0x00000003;
inline constexpr DWORD SERVICE_RUNNING = 0x00000004;

// Controls and what a running service accepts.
inline constexpr DWORD SERVICE_CONTROL_STOP = 0x00000001;
inline constexpr DWORD SERVICE_CONTROL_INTERROGATE = 0x00000004;
inline constexpr DWORD SERVICE_ACCEPT_STOP = 0x00000001;

// Access rights of the manager and of a service.
inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
inline constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr DWORD SC_MANAGER_LOCK = 0x0008;
inline constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010;
inline constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0x000F003F;
inline constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
inline constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
inline constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
inline constexpr DWORD SERVICE_START = 0x0010;
inline constexpr DWORD SERVICE_STOP = 0x0020;
inline constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040;
inline constexpr DWORD SERVICE_INTERROGATE = 0x0080;
inline constexpr DWORD SERVICE_USER_DEFINED_CONTROL = 0x0100;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0x000F01FF;
// The standard right DeleteService needs, with its Win32 value.
inline constexpr DWORD SERVICE_DELETE_RIGHT = 0x00010000;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};
static_assert(sizeof(SERVICE_STATUS) == 28);
