// The WLAN service seen from the utility (Vista and later): its running state, starting and
// stopping it through the service manager, and the name under which the system's wireless
// services know an adapter.
#pragma once

#include <string>

#include "win32/types.h"

// The service's name (the utility's string 133).
inline constexpr const char* WlanServiceName = "WLANSVC";

// The service's current state (SERVICE_STOPPED, SERVICE_RUNNING, ...); FALSE when the manager or
// the service cannot be opened or asked. Each call opens the manager and the service with full
// access and closes both again.
BOOL QueryWlanServiceState(DWORD* currentState);
// Results are not checked by the callers: the next status query shows what happened.
BOOL StartWlanService();
BOOL StopWlanService();

// The packet library names an adapter "{GUID}" on the NT family and the open call puts
// "\Device\" in front; the zero-configuration service's interfaces and the WLAN service's keys
// carry the GUID alone. Gives the GUID for either form.
std::string ServiceInterfaceName(const char* adapterName);
