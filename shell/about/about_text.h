// The About box's texts: the driver's and the utility's versions, the hyperlink's fallback
// command and the shell's error texts. Pure, so each rule is tested on its own.
#pragma once

#include <string>

#include "win32/types.h"

// "%d.%d.%03d" of the version's high and low 16 bits and the build number.
std::string DriverVersionText(ULONG version, ULONG build);
// The version resource's ProductVersion with its first two ", " turned into "." each
// ("1, 52, 001" is "1.52.001").
std::string UtilityVersionText(const std::string& productVersion);
// The shell's open command for a web address: the command is cut at its first "%1" that stands
// in double quotes (the quote before it goes too), else at its first "%1", else kept whole; then
// a blank and the address follow.
std::string HyperlinkCommand(const std::string& openCommand, const std::string& address);
// What "Unable to open hyperlink:" says for a ShellExecute result of 32 or less.
std::string ShellExecuteErrorText(INT_PTR result);
