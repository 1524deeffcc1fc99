// The answer to "CheckRavlanIsRunning" and "CheckSkyletIsRunning": a running utility or tray
// program replies with it, so a later instance can tell a live copy from a foreign window that
// merely has the same title. Shared by both programs.
#pragma once

#include "win32/types.h"

inline constexpr LRESULT RunningHandshakeValue = 0x4B52564C;

// The window class of the utility's main frame. A later instance looks for the window with both
// the utility's title and this class: the utility's message boxes carry the same title, and the
// newest one would be found first by the title alone, yet does not answer the handshake.
inline constexpr const char* RavlanMainWindowClass = "RavlanMainFrame";
