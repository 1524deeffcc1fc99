/*
 * Turns the Win32 service calls into requests to simhost and its answers into a return value plus
 * the thread's last error. An exported function first deals with the pointers it cannot send, then
 * NumberOf makes the handle a number, AskSystem sends the request, and HandleResult, Result or
 * StatusResult unpacks the answer. Wide texts are narrowed to UTF-8 and then take the same path as
 * the ANSI ones. Nothing is remembered here between calls: services, their states and the open
 * handles live in simhost.
 */
#include "svcctl/winsvc.h"

#include <optional>
#include <string>

#include "simclient/system_calls.h"
#include "win32/errors.h"
#include "win32/utf.h"

namespace {

using simclient::AskSystem;

// What a caller gets when the service manager cannot be reached: the RPC error Windows gives
// when its service manager does not answer.
constexpr DWORD kUnreachable = RPC_S_SERVER_UNAVAILABLE;

// The handle is simhost's number dressed as a pointer: number 5 becomes pointer value 5, and
// NumberOf turns it back into 5. It points at no memory and must not be dereferenced.
SC_HANDLE HandleOf(ULONG handle) {
    return reinterpret_cast<SC_HANDLE>(static_cast<ULONG_PTR>(handle));
}

// simhost's handle number; 0 (never one of simhost's) for anything that cannot be one, which
// simhost answers with ERROR_INVALID_HANDLE.
ULONG NumberOf(SC_HANDLE handle) {
    const auto value = reinterpret_cast<ULONG_PTR>(handle);
    // Plain truncation would turn a 64-bit value such as 0x100000005 into 5, which may be a
    // different, open handle. A null handle becomes 0 as well.
    return value > 0xFFFFFFFFu ? 0 : static_cast<ULONG>(value);
}

// Null and "" come out alike, so a caller that has to tell them apart must test for null before
// calling.
std::string Narrow(LPCWSTR text) {
    return text == nullptr ? std::string() : win32::WideToUtf8(text);
}

// The last error is set on success too, to ERROR_SUCCESS, so an earlier failure does not linger.
// An empty optional means that no answer came, and it counts as kUnreachable.
SC_HANDLE HandleResult(const std::optional<transport::ServiceAnswer>& answer) {
    const DWORD error = answer ? answer->error : kUnreachable;
    SetLastError(error);
    return error == ERROR_SUCCESS ? HandleOf(answer->value) : nullptr;
}

BOOL Result(const std::optional<transport::ServiceAnswer>& answer) {
    const DWORD error = answer ? answer->error : kUnreachable;
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL StatusResult(const std::optional<transport::ScStatusAnswer>& answer, LPSERVICE_STATUS status) {
    const DWORD error = answer ? answer->error : kUnreachable;
    SetLastError(error);
    // On failure the caller's record keeps what it held. `status` is written without a check, so
    // callers must have ruled out null already.
    if (error != ERROR_SUCCESS) {
        return FALSE;
    }
    *status = SERVICE_STATUS{answer->type,
                             answer->state,
                             answer->controlsAccepted,
                             answer->exitCode,
                             answer->specificExitCode,
                             answer->checkPoint,
                             answer->waitHint};
    return TRUE;
}

// The machine is checked before the database, so when both are wrong the caller sees the RPC
// error. The database name is compared with case, and a refusal here sends nothing to simhost.
SC_HANDLE OpenManager(const std::string& machine, const std::string& database, DWORD access) {
    if (!machine.empty()) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);  // no other computer is on this network
        return nullptr;
    }
    if (!database.empty() && database != "ServicesActive") {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    return HandleResult(AskSystem(transport::ScOpenManager{access}));
}

SC_HANDLE Create(SC_HANDLE manager, const std::string& name, const std::string& display,
                 DWORD access, DWORD type, DWORD start, DWORD errorControl,
                 const std::string& binaryPath) {
    transport::ScCreateService request;
    // The manager handle is not judged here; one that is closed or of the wrong kind comes back as
    // simhost's error.
    request.manager = NumberOf(manager);
    request.name = name;
    request.display = display;
    request.access = access;
    request.type = type;
    request.start = start;
    request.errorControl = errorControl;
    request.imagePath = binaryPath;
    return HandleResult(AskSystem(request));
}

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
    // A std::string cannot be built from a null pointer, hence the "", which OpenManager treats as
    // not given.
    return OpenManager(lpMachineName ? lpMachineName : "", lpDatabaseName ? lpDatabaseName : "",
                       dwDesiredAccess);
}

SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) {
    return OpenManager(Narrow(lpMachineName), Narrow(lpDatabaseName), dwDesiredAccess);
}

SC_HANDLE OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
    // Only a missing name is answered here; an empty one goes to simhost like any other.
    if (lpServiceName == nullptr) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    return HandleResult(
        AskSystem(transport::ScOpenService{NumberOf(hSCManager), lpServiceName, dwDesiredAccess}));
}

SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
    if (lpServiceName == nullptr) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    // Kept in a named local because the pointer from c_str must stay valid until OpenServiceA
    // returns.
    const std::string name = Narrow(lpServiceName);
    return OpenServiceA(hSCManager, name.c_str(), dwDesiredAccess);
}

SC_HANDLE CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                         DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                         DWORD dwErrorControl, LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup,
                         LPDWORD lpdwTagId, LPCSTR lpDependencies, LPCSTR lpServiceStartName,
                         LPCSTR lpPassword) {
    (void)lpLoadOrderGroup;
    (void)lpDependencies;
    (void)lpServiceStartName;
    (void)lpPassword;
    // When both texts are missing, the name decides the error: ERROR_INVALID_NAME.
    if (lpServiceName == nullptr || lpBinaryPathName == nullptr) {
        SetLastError(lpServiceName == nullptr ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A caller that asks for a tag gets 0 instead of an untouched variable, even if simhost then
    // refuses to create the service.
    if (lpdwTagId != nullptr) {
        *lpdwTagId = 0;
    }
    return Create(hSCManager, lpServiceName, lpDisplayName ? lpDisplayName : "", dwDesiredAccess,
                  dwServiceType, dwStartType, dwErrorControl, lpBinaryPathName);
}

SC_HANDLE CreateServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, LPCWSTR lpDisplayName,
                         DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                         DWORD dwErrorControl, LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup,
                         LPDWORD lpdwTagId, LPCWSTR lpDependencies, LPCWSTR lpServiceStartName,
                         LPCWSTR lpPassword) {
    (void)lpLoadOrderGroup;
    (void)lpDependencies;
    (void)lpServiceStartName;
    (void)lpPassword;
    // The texts go the ANSI way narrowed; a missing one stays missing, so the checks are the same.
    const auto narrowed = [](LPCWSTR text) {
        // Narrow alone would make a null name "", which would slip past the null checks in
        // CreateServiceA. The empty optional keeps the difference.
        return text != nullptr ? std::optional<std::string>(Narrow(text)) : std::nullopt;
    };
    // The parameter must stay a reference: with a copy, the returned pointer would dangle as soon
    // as the lambda ends.
    const auto pointer = [](const std::optional<std::string>& text) {
        return text ? text->c_str() : nullptr;
    };
    // These three own the narrowed texts for the length of the call below, which sees only
    // pointers into them.
    const std::optional<std::string> name = narrowed(lpServiceName);
    const std::optional<std::string> display = narrowed(lpDisplayName);
    const std::optional<std::string> path = narrowed(lpBinaryPathName);
    // The texts CreateServiceA ignores are passed as null without being converted. The tag pointer
    // does go through, since it is zeroed there.
    return CreateServiceA(hSCManager, pointer(name), pointer(display), dwDesiredAccess,
                          dwServiceType, dwStartType, dwErrorControl, pointer(path), nullptr,
                          lpdwTagId, nullptr, nullptr, nullptr);
}

BOOL StartServiceA(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCSTR* lpServiceArgVectors) {
    (void)dwNumServiceArgs;
    (void)lpServiceArgVectors;
    return Result(AskSystem(transport::ScStartService{NumberOf(hService)}));
}

BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors) {
    (void)dwNumServiceArgs;
    (void)lpServiceArgVectors;
    return Result(AskSystem(transport::ScStartService{NumberOf(hService)}));
}

BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
    // Checked before the request is sent. Otherwise the control would already have taken effect in
    // simhost when the answer turned out to have nowhere to go.
    if (lpServiceStatus == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return StatusResult(AskSystem(transport::ScControlService{NumberOf(hService), dwControl}),
                        lpServiceStatus);
}

BOOL DeleteService(SC_HANDLE hService) {
    // The handle stays open after a successful delete and still has to be closed with
    // CloseServiceHandle.
    return Result(AskSystem(transport::ScDeleteService{NumberOf(hService)}));
}

BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
    if (lpServiceStatus == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return StatusResult(AskSystem(transport::ScQueryStatus{NumberOf(hService)}), lpServiceStatus);
}

BOOL CloseServiceHandle(SC_HANDLE hSCObject) {
    // Serves manager and service handles alike, as both are numbers given out by simhost.
    return Result(AskSystem(transport::ScCloseHandle{NumberOf(hSCObject)}));
}
