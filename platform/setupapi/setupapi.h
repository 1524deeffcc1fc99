// The SetupAPI calls the suite makes, as the module "SETUPAPI.DLL" exports them: device
// information sets of the present devices by class, their registry properties, and the
// property-change installer that disables and enables a device. Each call forwards its
// arguments to the device manager in simhost and returns its answer; the suite reaches them
// through LoadLibrary("SETUPAPI.DLL") and GetProcAddress, which find them while the module's
// file is on the emulated drive.
#pragma once

#include <string>
#include <string_view>

#include "setupapi/setupapi_defs.h"
#include "svcctl/service_errors.h"
#include "win32/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);

// {4D36E972-E325-11CE-BFC1-08002BE10318}, the network adapters' setup class.
inline constexpr GUID GUID_DEVCLASS_NET = {
    0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

using HDEVINFO = void*;
using DI_FUNCTION = UINT;
using PCSTR = const char*;
using PDWORD = DWORD*;

struct SP_DEVINFO_DATA {
    DWORD cbSize;  // sizeof(SP_DEVINFO_DATA), or the call fails with ERROR_INVALID_USER_BUFFER
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;
using PSP_CLASSINSTALL_HEADER = SP_CLASSINSTALL_HEADER*;

// INVALID_HANDLE_VALUE on failure. `Enumerator` and `hwndParent` are not used here.
HDEVINFO SetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent,
                              DWORD Flags);
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                           PSP_DEVINFO_DATA DeviceInfoData);
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       DWORD Property, PDWORD PropertyRegDataType,
                                       PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                       PDWORD RequiredSize);
BOOL SetupDiSetClassInstallParamsA(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                   DWORD ClassInstallParamsSize);
BOOL SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                               PSP_DEVINFO_DATA DeviceInfoData);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);

// The GUID as the registry writes it: "{4D36E972-E325-11CE-BFC1-08002BE10318}".
std::string GuidToString(const GUID& guid);
// False for text that is not one.
bool GuidFromString(std::string_view text, GUID* guid);
