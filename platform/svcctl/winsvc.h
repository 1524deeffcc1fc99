// The service manager's calls the suite makes (the uninstall helper stops, deletes and installs
// driver services; the utility starts and stops the WLAN service), each forwarded to the service
// manager in simhost. Handles are the service manager's; a process that ends closes its own.
#pragma once

#include "svcctl/scm_defs.h"
#include "svcctl/service_errors.h"
#include "win32/types.h"

using SC_HANDLE = struct SC_HANDLE__*;
using LPSERVICE_STATUS = SERVICE_STATUS*;

// Only the local computer's manager: a machine name other than none or "" gives
// RPC_S_SERVER_UNAVAILABLE; the database must be none or "ServicesActive".
SC_HANDLE OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess);
SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess);
SC_HANDLE OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess);
SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess);
// The load order group, tag, dependencies, account and password are not modelled.
SC_HANDLE CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                         DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                         DWORD dwErrorControl, LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup,
                         LPDWORD lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                         LPCSTR lpPassword);
SC_HANDLE CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName,
                         DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                         DWORD dwErrorControl, LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup,
                         LPDWORD lpdwTagId, LPCWSTR lpDependencies, LPCWSTR lpServiceStartName,
                         LPCWSTR lpPassword);
// The arguments are not passed on: none of the computer's services reads them.
BOOL StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors);
BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors);
BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus);
BOOL DeleteService(SC_HANDLE hService);
BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus);
BOOL CloseServiceHandle(SC_HANDLE hSCObject);

#if defined(UNICODE)
inline SC_HANDLE OpenSCManager(LPCWSTR machine, LPCWSTR database, DWORD access) {
    return OpenSCManagerW(machine, database, access);
}
inline SC_HANDLE OpenService(SC_HANDLE manager, LPCWSTR name, DWORD access) {
    return OpenServiceW(manager, name, access);
}
inline SC_HANDLE CreateService(SC_HANDLE manager, LPCWSTR name, LPCWSTR display, DWORD access,
                               DWORD type, DWORD start, DWORD errorControl, LPCWSTR binaryPath,
                               LPCWSTR group, LPDWORD tag, LPCWSTR dependencies, LPCWSTR account,
                               LPCWSTR password) {
    return CreateServiceW(manager, name, display, access, type, start, errorControl, binaryPath,
                          group, tag, dependencies, account, password);
}
inline BOOL StartService(SC_HANDLE service, DWORD count, LPCWSTR* arguments) {
    return StartServiceW(service, count, arguments);
}
#else
inline SC_HANDLE OpenSCManager(LPCSTR machine, LPCSTR database, DWORD access) {
    return OpenSCManagerA(machine, database, access);
}
inline SC_HANDLE OpenService(SC_HANDLE manager, LPCSTR name, DWORD access) {
    return OpenServiceA(manager, name, access);
}
inline SC_HANDLE CreateService(SC_HANDLE manager, LPCSTR name, LPCSTR display, DWORD access,
                               DWORD type, DWORD start, DWORD errorControl, LPCSTR binaryPath,
                               LPCSTR group, LPDWORD tag, LPCSTR dependencies, LPCSTR account,
                               LPCSTR password) {
    return CreateServiceA(manager, name, display, access, type, start, errorControl, binaryPath,
                          group, tag, dependencies, account, password);
}
inline BOOL StartService(SC_HANDLE service, DWORD count, LPCSTR* arguments) {
    return StartServiceA(service, count, arguments);
}
#endif
