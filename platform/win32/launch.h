// Starting the suite's other programs (WinExec) and opening a web address with the desktop's
// opener (ShellExecute).
#pragma once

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
// 32. The address is handed over as one argument, never through a shell.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT showCommand);
