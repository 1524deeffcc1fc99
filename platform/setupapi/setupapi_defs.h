// The SetupAPI values the suite's device calls use, with SetupAPI's names and numbers, and the
// property-change parameters exactly as a caller passes them (no pointers inside, so the bytes
// are the same in every process).
#pragma once

#include <string_view>

#include "win32/types.h"

// SetupDiGetClassDevs flags.
inline constexpr DWORD DIGCF_DEFAULT = 0x00000001;
inline constexpr DWORD DIGCF_PRESENT = 0x00000002;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;
inline constexpr DWORD DIGCF_PROFILE = 0x00000008;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

// SetupDiGetDeviceRegistryProperty properties.
inline constexpr DWORD SPDRP_DEVICEDESC = 0x00000000;
inline constexpr DWORD SPDRP_HARDWAREID = 0x00000001;
inline constexpr DWORD SPDRP_SERVICE = 0x00000004;
inline constexpr DWORD SPDRP_CLASS = 0x00000007;
inline constexpr DWORD SPDRP_CLASSGUID = 0x00000008;
inline constexpr DWORD SPDRP_DRIVER = 0x00000009;
inline constexpr DWORD SPDRP_MFG = 0x0000000B;
inline constexpr DWORD SPDRP_FRIENDLYNAME = 0x0000000C;

// Installer functions and the property-change requests.
inline constexpr DWORD DIF_PROPERTYCHANGE = 0x00000012;
inline constexpr DWORD DICS_ENABLE = 0x00000001;
inline constexpr DWORD DICS_DISABLE = 0x00000002;
inline constexpr DWORD DICS_PROPCHANGE = 0x00000003;
inline constexpr DWORD DICS_START = 0x00000004;
inline constexpr DWORD DICS_STOP = 0x00000005;
inline constexpr DWORD DICS_FLAG_GLOBAL = 0x00000001;
inline constexpr DWORD DICS_FLAG_CONFIGSPECIFIC = 0x00000002;
inline constexpr DWORD DICS_FLAG_CONFIGGENERAL = 0x00000004;

struct SP_CLASSINSTALL_HEADER {
    DWORD cbSize;  // sizeof(SP_CLASSINSTALL_HEADER)
    DWORD InstallFunction;
};
static_assert(sizeof(SP_CLASSINSTALL_HEADER) == 8);

struct SP_PROPCHANGE_PARAMS {
    SP_CLASSINSTALL_HEADER ClassInstallHeader;
    DWORD StateChange;
    DWORD Scope;
    DWORD HwProfile;  // 0: the current hardware profile
};
static_assert(sizeof(SP_PROPCHANGE_PARAMS) == 20);

// Device setup classes, as the registry and SPDRP_CLASSGUID write them.
inline constexpr std::string_view kNetClassGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
inline constexpr std::string_view kSystemClassGuid = "{4D36E97D-E325-11CE-BFC1-08002BE10318}";
inline constexpr std::string_view kDisplayClassGuid = "{4D36E968-E325-11CE-BFC1-08002BE10318}";
inline constexpr std::string_view kDiskDriveClassGuid = "{4D36E967-E325-11CE-BFC1-08002BE10318}";
inline constexpr std::string_view kKeyboardClassGuid = "{4D36E96B-E325-11CE-BFC1-08002BE10318}";
