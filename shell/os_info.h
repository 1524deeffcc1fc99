// The Windows version as the utility classifies it once at start: which libraries the frame
// loads (Coriax32 on the 9x family, the zero-configuration client library on XP and Server
// 2003) and how the utility lives beside the system's own wireless service.
#pragma once

#include <string>

#include "win32/types.h"
#include "win32/version.h"

inline constexpr ULONG PlatformCode9x = 3;
inline constexpr ULONG PlatformCodeNt = 4;
inline constexpr ULONG PlatformCodeCe = 5;

struct OsInfo {
    ULONG platformCode = 0;  // 3 the 9x family, 4 NT, 5 CE; a platform id of 0 gives 2
    ULONG major = 0;
    ULONG minor = 0;
    ULONG build = 0;  // masked to 16 bits
    ULONG servicePack = 0;
    std::string csdText;  // at most 127 characters
};

// The version calls the classification uses; a null getVersionEx stands for a system that does
// not have GetVersionExA (then GetVersion and the registry's "CSDVersion" answer).
struct VersionCalls {
    BOOL (*getVersionEx)(OSVERSIONINFOA*) = &GetVersionExA;
    DWORD (*getVersion)() = &GetVersion;
};

OsInfo ReadOsInfo(const VersionCalls& calls = {});

// The first decimal number in `text`, 0 when it has none.
ULONG FirstDecimalNumber(const std::string& text);

bool IsWindows9x(const OsInfo& os);
bool IsXpOrLater(const OsInfo& os);
bool IsVistaOrLater(const OsInfo& os);
// Windows XP and Server 2003.
bool IsXpFamily(const OsInfo& os);
// Only on the XP family: "ProductType" says a server, or a "ProductSuite" entry names an
// Enterprise or Data center suite.
bool IsServerEdition(const OsInfo& os);
