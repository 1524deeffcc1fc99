// The operating system's version as programs ask for it: GetVersionExA/W and GetVersion. The
// answers are the simulated computer's (its scenario's system), so a VersionSource asks simhost
// (platform/simclient installs the one that asks over the process's connection).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "win32/types.h"

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr DWORD VER_PLATFORM_WIN32_CE = 3;

inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr BYTE VER_NT_SERVER = 3;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);

// The extended form (Windows 2000 and later): the caller says which by dwOSVersionInfoSize.
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284);

namespace win32 {

// What the computer says of its system.
struct SystemVersion {
    DWORD platformId = 0;
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    std::string csdVersion;
    DWORD version = 0;        // GetVersion's packed value
    DWORD timeIncrement = 0;  // the clock tick, in 100-ns units
};

class VersionSource {
  public:
    virtual ~VersionSource() = default;
    // Nothing, with the Win32 error in `error`, when the computer cannot be asked.
    virtual std::optional<SystemVersion> Version(DWORD* error) = 0;
};

void SetVersionSource(std::shared_ptr<VersionSource> source);

}  // namespace win32

// FALSE with ERROR_INSUFFICIENT_BUFFER when dwOSVersionInfoSize is neither form's size.
BOOL GetVersionExA(OSVERSIONINFOA* versionInfo);
BOOL GetVersionExW(OSVERSIONINFOW* versionInfo);
// Major version in the low byte, minor in the next; on NT and CE the build in the high word, on
// the 9x family the high bit set. 0 when the computer cannot be asked.
DWORD GetVersion();
// The clock's tick: the time added to the system time at each clock interrupt, in 100-ns units
// (`timeIncrement`), which is also how far apart the moments are that sleeps and timed waits end
// on. The system applies no adjustment: `timeAdjustment` equals the tick and
// `timeAdjustmentDisabled` is TRUE. FALSE when the computer cannot be asked.
BOOL GetSystemTimeAdjustment(DWORD* timeAdjustment, DWORD* timeIncrement,
                             BOOL* timeAdjustmentDisabled);

#if defined(UNICODE)
using OSVERSIONINFO = OSVERSIONINFOW;
using OSVERSIONINFOEX = OSVERSIONINFOEXW;
inline BOOL GetVersionEx(OSVERSIONINFOW* versionInfo) {
    return GetVersionExW(versionInfo);
}
#else
using OSVERSIONINFO = OSVERSIONINFOA;
using OSVERSIONINFOEX = OSVERSIONINFOEXA;
inline BOOL GetVersionEx(OSVERSIONINFOA* versionInfo) {
    return GetVersionExA(versionInfo);
}
#endif
