/*
 * Checks the caller's handle and structure size here, sends a transport request through AskSystem
 * and turns the answer into a BOOL, the last error and filled structures. A set handle is
 * simhost's set number cast to a pointer, so this code keeps no table of sets.
 * SetupDiGetClassDevsA makes the set that the other calls take, until SetupDiDestroyDeviceInfoList
 * gives it back. The DevInst that SetupDiEnumDeviceInfo fills in names the device in the property
 * and installer calls. A static initializer at the end registers the functions as a module.
 */
#include "setupapi/setupapi.h"

#include <cstdio>
#include <cstring>

#include "simclient/system_calls.h"
#include "win32/errors.h"
#include "win32/module.h"

namespace {

using simclient::AskSystem;

// A set as the caller holds it is simhost's set number; simhost never hands out 0.
HDEVINFO HandleOf(ULONG set) {
    return reinterpret_cast<HDEVINFO>(static_cast<ULONG_PTR>(set));
}

// Refuses INVALID_HANDLE_VALUE, null and a value above 32 bits, so the narrowing cast loses
// nothing. Whether the set still exists is for simhost to say. `*set` is written only on success.
bool SetOf(HDEVINFO handle, ULONG* set) {
    const auto value = reinterpret_cast<ULONG_PTR>(handle);
    if (handle == INVALID_HANDLE_VALUE || value == 0 || value > 0xFFFFFFFFu) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *set = static_cast<ULONG>(value);
    return true;
}

// Null passes, because the installer calls may name no device. A function that needs one must test
// for null itself before it reads the structure.
bool CheckDevInfo(const SP_DEVINFO_DATA* data) {
    if (data != nullptr && data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return false;
    }
    return true;
}

// The result of an answered call: TRUE, or FALSE with the error set. Without simhost the device
// manager is out of reach, which Windows reports when its Plug and Play service is.
BOOL Result(const std::optional<transport::ServiceAnswer>& answer) {
    // The last error is set on success too, to ERROR_SUCCESS, so an older error does not outlive
    // an answered call.
    const DWORD error = answer ? answer->error : ERROR_DEVICE_NOT_CONNECTED;
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

}  // namespace

std::string GuidToString(const GUID& guid) {
    // The text is 38 characters: two braces, four dashes and 32 digits. With the terminator it
    // takes 39 of the 40 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// `guid` is written only after all eleven numbers are read, so on failure it keeps its old value.
bool GuidFromString(std::string_view text, GUID* guid) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') {
        return false;
    }
    const std::string body(text.substr(1, 36));
    unsigned values[11];
    char end = 0;
    // The final %c converts only if a character is left after the last field, which makes the
    // count 12. A first group of seven digits with an extra digit at the end still has 36
    // characters, but is refused that way.
    if (std::sscanf(body.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &values[0], &values[1],
                    &values[2], &values[3], &values[4], &values[5], &values[6], &values[7],
                    &values[8], &values[9], &values[10], &end) != 11) {
        return false;
    }
    guid->Data1 = values[0];
    guid->Data2 = static_cast<WORD>(values[1]);
    guid->Data3 = static_cast<WORD>(values[2]);
    for (int i = 0; i < 8; ++i) {
        guid->Data4[i] = static_cast<BYTE>(values[3 + i]);
    }
    return true;
}

HDEVINFO SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent,
                              DWORD Flags) {
    (void)Enumerator;
    (void)hwndParent;
    // A null class is accepted only with DIGCF_ALLCLASSES. If both are given, both are sent and
    // nothing here picks between them.
    if (ClassGuid == nullptr && (Flags & DIGCF_ALLCLASSES) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    transport::SetupGetClassDevs request;
    request.flags = Flags;
    if (ClassGuid != nullptr) {
        request.hasClass = 1;
        request.classGuid = GuidToString(*ClassGuid);
    }
    std::optional<transport::ServiceAnswer> answer = AskSystem(request);
    if (!Result(answer)) {
        return INVALID_HANDLE_VALUE;
    }
    return HandleOf(answer->value);
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                           PSP_DEVINFO_DATA DeviceInfoData) {
    ULONG set = 0;
    if (!SetOf(DeviceInfoSet, &set)) {
        return FALSE;
    }
    // Null is tested first because CheckDevInfo lets it pass and the structure is filled in below.
    if (DeviceInfoData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!CheckDevInfo(DeviceInfoData)) {
        return FALSE;
    }
    // MemberIndex is not checked against the set here. Running past the last device comes back as
    // the answer's error, which is what ends a caller's loop.
    std::optional<transport::ServiceAnswer> answer =
        AskSystem(transport::SetupEnumDeviceInfo{set, MemberIndex});
    if (!Result(answer)) {
        return FALSE;
    }
    DeviceInfoData->DevInst = answer->value;
    GuidFromString(answer->text, &DeviceInfoData->ClassGuid);
    DeviceInfoData->Reserved = 0;
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       DWORD Property, PDWORD PropertyRegDataType,
                                       PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                       PDWORD RequiredSize) {
    ULONG set = 0;
    if (!SetOf(DeviceInfoSet, &set)) {
        return FALSE;
    }
    // A null buffer is accepted only with size 0, which is how a caller asks for the size alone.
    if (DeviceInfoData == nullptr || (PropertyBuffer == nullptr && PropertyBufferSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!CheckDevInfo(DeviceInfoData)) {
        return FALSE;
    }
    std::optional<transport::PropertyAnswer> answer = AskSystem(transport::SetupGetProperty{
        set, DeviceInfoData->DevInst, Property, PropertyBuffer ? PropertyBufferSize : 0});
    if (!answer) {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    // Type and size are also given when the buffer is too small, so the caller can allocate
    // RequiredSize bytes and call again. Both pointers are optional.
    if (answer->error == ERROR_SUCCESS || answer->error == ERROR_INSUFFICIENT_BUFFER) {
        if (PropertyRegDataType != nullptr) {
            *PropertyRegDataType = answer->type;
        }
        if (RequiredSize != nullptr) {
            *RequiredSize = answer->requiredSize;
        }
    }
    if (answer->error == ERROR_SUCCESS) {
        // The smaller of the two sizes is copied, so an answer longer than the buffer cannot write
        // past its end.
        std::memcpy(PropertyBuffer, answer->data.data(),
                    std::min<std::size_t>(answer->data.size(), PropertyBufferSize));
    }
    SetLastError(answer->error);
    return answer->error == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                   DWORD ClassInstallParamsSize) {
    ULONG set = 0;
    if (!SetOf(DeviceInfoSet, &set) || !CheckDevInfo(DeviceInfoData)) {
        return FALSE;
    }
    transport::SetupSetInstallParams request;
    request.set = set;
    if (DeviceInfoData != nullptr) {
        request.hasDevInst = 1;
        request.devInst = DeviceInfoData->DevInst;
    }
    if (ClassInstallParams != nullptr) {
        // The parameters hold no pointers: their bytes mean the same in simhost. The device
        // manager checks the header and the size.
        constexpr DWORD kMaxParams = 4096;
        // The size is tested before the bytes are copied into the request.
        if (ClassInstallParamsSize > kMaxParams) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        request.hasParams = 1;
        // The whole block is copied, not just the header: for SP_PROPCHANGE_PARAMS that is 20
        // bytes, 8 of header and 12 of change parameters.
        request.params.assign(reinterpret_cast<const char*>(ClassInstallParams),
                              ClassInstallParamsSize);
    }
    return Result(AskSystem(request));
}

// The request carries no parameters, so those for this device must have been stored with
// SetupDiSetClassInstallParamsA on the same set beforehand.
BOOL SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                               PSP_DEVINFO_DATA DeviceInfoData) {
    ULONG set = 0;
    if (!SetOf(DeviceInfoSet, &set) || !CheckDevInfo(DeviceInfoData)) {
        return FALSE;
    }
    transport::SetupCallInstaller request{InstallFunction, set, 0, 0};
    if (DeviceInfoData != nullptr) {
        request.hasDevInst = 1;
        request.devInst = DeviceInfoData->DevInst;
    }
    return Result(AskSystem(request));
}

// Nothing here remembers that a set is gone. A second call with the same handle is sent as well,
// and it is simhost that refuses it.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    ULONG set = 0;
    if (!SetOf(DeviceInfoSet, &set)) {
        return FALSE;
    }
    return Result(AskSystem(transport::SetupDestroyList{set}));
}

// "SETUPAPI.DLL" as LoadLibrary finds it. Programs reach these functions only by name, so the
// library's CMake target keeps this object in every program that links it.
extern "C" {
// A const at namespace scope has internal linkage by default; this declaration makes the symbol
// visible to the linker.
extern const int setupapi_module_registered;
// The lambda runs during static initialization, and the 1 only gives the constant a value. The
// strings are the names GetProcAddress is asked for, so they must match what callers spell.
const int setupapi_module_registered = [] {
    using win32::ExportOf;
    win32::RegisterModule(
        {"SETUPAPI.DLL",
         {{"SetupDiGetClassDevsA", ExportOf(&SetupDiGetClassDevsA)},
          {"SetupDiEnumDeviceInfo", ExportOf(&SetupDiEnumDeviceInfo)},
          {"SetupDiGetDeviceRegistryPropertyA", ExportOf(&SetupDiGetDeviceRegistryPropertyA)},
          {"SetupDiSetClassInstallParamsA", ExportOf(&SetupDiSetClassInstallParamsA)},
          {"SetupDiCallClassInstaller", ExportOf(&SetupDiCallClassInstaller)},
          {"SetupDiDestroyDeviceInfoList", ExportOf(&SetupDiDestroyDeviceInfoList)}},
         nullptr});
    return 1;
}();
}
