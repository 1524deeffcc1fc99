// What ends with a session's automation: the session serves the automation requests itself
// (session_automation.cpp); when its process goes, whoever waits on an answer from it is answered.
#pragma once

#include <cstdint>
#include <memory>

#include "simhost/desktop/desktop_service.h"

namespace simhost {

// The session of process `tag` ended: whoever waits on its answer is answered.
void EndAutomation(const std::shared_ptr<DesktopService>& desktop, std::uint32_t tag);

}  // namespace simhost
