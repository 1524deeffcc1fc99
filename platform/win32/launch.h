// Starting the suite's other programs (WinExec) and opening a web address with the desktop's
// opener (ShellExecute).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "win32/types.h"

// Starts a program of the caller's own installation directory (the directory of the running
// executable): the command line's first word names it, its case and a ".exe" ending do not
// matter, and the current directory is never searched. The other words become its arguments.
// Returns a value above 31 on success; 0, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or
// ERROR_BAD_FORMAT otherwise, as Win32 does.
UINT WinExec(LPCSTR commandLine, UINT showCommand);

inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_OOM = 8;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;

// Opens an "http:", "https:" or "mailto:" address with the desktop's opener (xdg-open) when a
// display is there. Anything else, or no display, is SE_ERR_NOASSOC. Success is a value above
// 32. The address is handed over as one argument, never through a shell. When the simulated
// computer's shell has an answer of its own (the scenario's `shell.openResult`), that answer is
// returned and nothing is started.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT showCommand);

namespace win32 {

// Where ShellExecute asks first: simhost's shell, once a program is linked with platform/simclient.
class ShellSource {
  public:
    virtual ~ShellSource() = default;
    // The result the computer's shell gives for opening `file`, or nothing to let the desktop's
    // opener answer.
    virtual std::optional<INT_PTR> Open(const std::string& operation, const std::string& file) = 0;
};

void SetShellSource(std::shared_ptr<ShellSource> source);

}  // namespace win32
