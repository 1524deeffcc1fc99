// The answer to "CheckRavlanIsRunning" and "CheckSkyletIsRunning": a running utility or tray
// program replies with it, so a later instance can tell a live copy from a foreign window that
// merely has the same title. Shared by both programs.
#pragma once

#include "win32/types.h"

inline constexpr LRESULT RunningHandshakeValue = 0x4B52564C;
