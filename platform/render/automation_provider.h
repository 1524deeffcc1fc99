// What a program answers when the automation (`simhost ui`) asks about one of its windows: the
// request, in JSON (docs/automation.md), run with the class library's snapshot and a person's
// input. The program's start code registers it with the client (program_host.h).
#pragma once

#include <string>

#include "simclient/automation_client.h"

namespace render {

simclient::AutomationReplyText AnswerAutomation(HWND window, const std::string& request);

}  // namespace render
