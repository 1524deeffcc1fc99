// `simhost ui`: the automation interface. It lists the desktop's top-level windows, reads a
// window's control tree, and gives a person's input (click, text, choice, check, keys, answers
// to message boxes, clicks on notification-area icons) through simhost to the program that owns
// the window, which runs it on its side exactly as a person's input. docs/automation.md has
// the commands and their --json output.
#pragma once

#include <CLI/CLI.hpp>

#include "simhost/cli/cli.h"

namespace simhost {

// Adds `ui` and its commands to `app`; the one chosen sets `action` (0 done, 1 failed, 4 no
// simhost running in the directory).
void AddUiCommand(CLI::App& app, Action& action);

}  // namespace simhost
