// The zero-configuration client library, "wzcsapi.dll": the interfaces of the service (one per
// present wireless adapter, named by the adapter's GUID), each one's control flags, and freeing
// what a query put into an entry. Each call forwards to the zero-configuration service in
// simhost; programs reach them through LoadLibrary("wzcsapi.dll") and GetProcAddress.
//
// The entry a program passes is the form its system's library fills (wzc_defs.h): on the
// desktop systems a 100-byte entry whose first member is the 32-bit user address of the
// interface's GUID string in the process's I/O window, with the control flags at byte 32 or 36
// as the service pack has them; on CE the INTF_ENTRY used by member names. The key table's
// strings and the descriptions a query gives are kept in the process's I/O window for its life
// (one copy of each text), so their addresses fit the desktop entry and a program may keep them.
#pragma once

#include "svcctl/service_errors.h"
#include "win32/types.h"
#include "wzc/wzc_defs.h"

using PINTFS_KEY_TABLE = INTFS_KEY_TABLE*;
using PINTF_ENTRY = INTF_ENTRY*;
using VOID = void;

// The server must be none (this computer). 0 or the Win32 error.
DWORD WZCEnumInterfaces(LPWSTR pSrvAddr, PINTFS_KEY_TABLE pIntfs);
DWORD WZCQueryInterface(LPWSTR pSrvAddr, DWORD dwInFlags, PINTF_ENTRY pIntf, LPDWORD pdwOutFlags);
DWORD WZCSetInterface(LPWSTR pSrvAddr, DWORD dwInFlags, PINTF_ENTRY pIntf, LPDWORD pdwOutFlags);
// Takes back what a query put into the entry (the description); the GUID is the caller's.
VOID WZCDeleteIntfObj(PINTF_ENTRY pIntf);

using PFN_WZCEnumInterfaces = DWORD (*)(LPWSTR, PINTFS_KEY_TABLE);
using PFN_WZCQueryInterface = DWORD (*)(LPWSTR, DWORD, PINTF_ENTRY, LPDWORD);
using PFN_WZCSetInterface = DWORD (*)(LPWSTR, DWORD, PINTF_ENTRY, LPDWORD);
using PFN_WZCDeleteIntfObj = VOID (*)(PINTF_ENTRY);
