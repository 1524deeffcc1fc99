/*
 * Answers queries for the system version and clock tick from one process-wide VersionSource. Each
 * query goes through Ask, which fetches the installed source and calls it; nothing is cached, so a
 * later query can get a different answer. SetVersionSource has to run first, or queries fail with
 * ERROR_NOT_SUPPORTED. The A and W forms share FillVersion and differ in their structures and in
 * how they store the service pack text.
 */
#include "win32/version.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "win32/errors.h"
#include "win32/utf.h"

namespace win32 {

namespace {

struct VersionTable {
    std::mutex mutex;
    std::shared_ptr<VersionSource> source;
};

// The table is allocated once and never destroyed, so a query made while static objects are being
// torn down still finds a valid mutex.
VersionTable& Table() {
    static VersionTable* const table = new VersionTable;
    return *table;
}

std::optional<SystemVersion> Ask(DWORD* error) {
    std::shared_ptr<VersionSource> source;
    {
        VersionTable& table = Table();
        std::lock_guard lock(table.mutex);
        // The copy keeps the source alive if another thread replaces it meanwhile, and lets
        // Version run without the mutex, so a slow answer does not block other callers.
        source = table.source;
    }
    if (!source) {
        *error = ERROR_NOT_SUPPORTED;
        return std::nullopt;
    }
    return source->Version(error);
}

// As Ask, with the error set as the thread's last error when the computer cannot be asked.
std::optional<SystemVersion> AskOrFail() {
    DWORD error = ERROR_SUCCESS;
    std::optional<SystemVersion> version = Ask(&error);
    if (!version) {
        SetLastError(error);
    }
    return version;
}

// The service pack's number as the extended form gives it: the first number of the CSD text.
WORD ServicePackOf(const std::string& csd) {
    // "Service Pack 3" gives 3; text without a digit, or empty text, gives 0.
    const std::size_t digit = csd.find_first_of("0123456789");
    return digit == std::string::npos
               ? 0
               : static_cast<WORD>(std::strtoul(csd.c_str() + digit, nullptr, 10));
}

template <class Info, class Extended, class Fill>
BOOL FillVersion(Info* info, Fill fillText) {
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller must set the size beforehand, since it alone tells how much memory may be
    // written: 148 or 156 bytes for the A form, 276 or 284 for W.
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(Info) && size != sizeof(Extended)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::optional<SystemVersion> version = AskOrFail();
    if (!version) {
        return FALSE;
    }
    info->dwMajorVersion = version->major;
    info->dwMinorVersion = version->minor;
    info->dwBuildNumber = version->build;
    info->dwPlatformId = version->platformId;
    fillText(info->szCSDVersion, version->csdVersion);
    if (size == sizeof(Extended)) {
        // The cast relies on the extended structure starting with the same fields as the short
        // one. With the short size these writes would land past the caller's structure.
        auto* extended = reinterpret_cast<Extended*>(info);
        extended->wServicePackMajor = ServicePackOf(version->csdVersion);
        extended->wServicePackMinor = 0;
        extended->wSuiteMask = 0;
        extended->wProductType = 0;
        extended->wReserved = 0;
    }
    return TRUE;
}

}  // namespace

void SetVersionSource(std::shared_ptr<VersionSource> source) {
    VersionTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.source = std::move(source);
}

}  // namespace win32

using namespace win32;

BOOL GetVersionExA(OSVERSIONINFOA* versionInfo) {
    return FillVersion<OSVERSIONINFOA, OSVERSIONINFOEXA>(
        versionInfo, [](CHAR(&text)[128], const std::string& csd) {
            // At most 127 bytes are copied into the cleared array, so the text always ends in a
            // NUL.
            const std::size_t length = std::min<std::size_t>(csd.size(), 127);
            std::memset(text, 0, sizeof(text));
            std::memcpy(text, csd.data(), length);
        });
}

BOOL GetVersionExW(OSVERSIONINFOW* versionInfo) {
    return FillVersion<OSVERSIONINFOW, OSVERSIONINFOEXW>(
        versionInfo, [](WCHAR(&text)[128], const std::string& csd) {
            const std::u16string wide = Utf8ToWide(csd);
            // The limit counts UTF-16 units after conversion, not the UTF-8 bytes of the source
            // text.
            const std::size_t length = std::min<std::size_t>(wide.size(), 127);
            std::fill(std::begin(text), std::end(text), u'\0');
            std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length), text);
        });
}

DWORD GetVersion() {
    DWORD error = ERROR_SUCCESS;
    // Ask is used rather than AskOrFail, so the error is dropped here and the caller sees just 0.
    // The packed value comes ready-made from the source.
    std::optional<SystemVersion> version = Ask(&error);
    return version ? version->version : 0;
}

BOOL GetSystemTimeAdjustment(DWORD* timeAdjustment, DWORD* timeIncrement,
                             BOOL* timeAdjustmentDisabled) {
    if (timeAdjustment == nullptr || timeIncrement == nullptr ||
        timeAdjustmentDisabled == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The outputs are written only after this succeeds, so a failed call leaves them as they were.
    std::optional<SystemVersion> version = AskOrFail();
    if (!version) {
        return FALSE;
    }
    *timeAdjustment = version->timeIncrement;
    *timeIncrement = version->timeIncrement;
    *timeAdjustmentDisabled = TRUE;
    return TRUE;
}
