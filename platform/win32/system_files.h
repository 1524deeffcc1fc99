// The emulated drive's system directory and file copy, and user-mode port I/O: GetSystemDirectoryA,
// CopyFileA and the runtime's _inpd/_outpd, as the uninstall helper calls them. The computer
// answers them (platform/simclient installs the source that asks simhost). Port I/O reaches
// hardware only on the 9x family, as there; elsewhere a read gives all ones and a write is lost.
#pragma once

#include <memory>
#include <string>

#include "win32/types.h"

inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

namespace win32 {

class SystemFileSource {
  public:
    virtual ~SystemFileSource() = default;
    // The system directory ("C:\WINDOWS\system32"); empty when the computer cannot be asked.
    virtual std::string SystemDirectory() = 0;
    // ERROR_SUCCESS or the Win32 error of the copy.
    virtual DWORD CopyFile(const std::string& from, const std::string& to, bool failIfExists) = 0;
    // The value read; `error` says whether the port could be reached.
    virtual ULONG ReadPort(ULONG port, DWORD* error) = 0;
    virtual DWORD WritePort(ULONG port, ULONG value) = 0;
};

void SetSystemFileSource(std::shared_ptr<SystemFileSource> source);

}  // namespace win32

// The length copied without the NUL; the length needed with it when `size` is too small; 0 with
// the error when the computer cannot be asked.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
// Both paths the emulated system's ("C:\..."); a path of MAX_PATH characters or more fails with
// ERROR_FILENAME_EXCED_RANGE, a missing source with ERROR_FILE_NOT_FOUND.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
ULONG _inpd(USHORT port);
ULONG _outpd(USHORT port, ULONG value);
