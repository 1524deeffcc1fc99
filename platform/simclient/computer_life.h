// A program lives on one simulated computer: the one it found, or started, at its first
// connection. When that computer stops (a shutdown: the computer first sends the program's
// windows the end-of-session messages) or dies, the program ends with it and says why; it never
// starts another computer behind the user's back.
#pragma once

#include <functional>
#include <string>

#include "simclient/connection.h"

namespace simclient {

// The computer told this process that the session ends: one of its windows got WM_ENDSESSION
// with wParam TRUE. Its connection closing after that is a shutdown, not a death.
void NoteSessionEnding();
bool SessionEnding();

// Why the computer in `directory` is no longer this process's, in words for a person.
std::string ComputerGoneText(const std::string& directory, const std::string& reason);

// What must happen before the process ends with its computer (a terminal's mode put back). It
// runs on whichever thread noticed the loss, so it must be quick and never wait for another
// thread. Replaces the one set before; null removes it.
void SetLastWords(std::function<void()> words);

// From now on the loss of `connection` ends the process: the last words, the reason on stderr,
// and exit code 0 after a shutdown, 1 when the computer died or broke the connection.
void EndProcessWithConnection(Connection& connection, const std::string& directory);

}  // namespace simclient
