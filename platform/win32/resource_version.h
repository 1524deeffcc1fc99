// Version resources: GetFileVersionInfo finds the registered resource bundle whose module name
// matches the file's name (directory, letter case and the ".exe"/".dll" ending ignored) and copies
// its version block; VerQueryValue reads "\" (VS_FIXEDFILEINFO), "\VarFileInfo\Translation" and
// "\StringFileInfo\<translation>\<name>" from that copy.
#pragma once

#include "win32/types.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;

// The size of the block, 0 with ERROR_RESOURCE_TYPE_NOT_FOUND when the module has none (or
// ERROR_FILE_NOT_FOUND when no module of that name is known). `handle` is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
// Points into `block`; strings are NUL-terminated and `length` counts their characters with the
// NUL, as on Win32.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

#if !defined(UNICODE)
inline DWORD GetFileVersionInfoSize(LPCSTR fileName, LPDWORD handle) {
    return GetFileVersionInfoSizeA(fileName, handle);
}
inline BOOL GetFileVersionInfo(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data) {
    return GetFileVersionInfoA(fileName, handle, size, data);
}
inline BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    return VerQueryValueA(block, subBlock, buffer, length);
}
#endif
