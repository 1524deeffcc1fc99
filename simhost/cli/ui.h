// `simhost ui`: the automation interface. It lists the desktop's top-level windows, reads a
// window's control tree, and gives a person's input (click, text, choice, check, keys, answers
// to message boxes, clicks on notification-area icons) through simhost to the program that owns
// the window, which runs it on its side exactly as a person's input. docs/automation.md has
// the commands and their --json output.
#pragma once

#include <string>
#include <vector>

namespace simhost {

// `args` are what follows `ui`; returns the exit code (0 done, 1 failed, 2 bad arguments, 4 no
// simhost running in `directory`).
int UiMain(const std::string& directory, const std::vector<std::string>& args);

}  // namespace simhost
