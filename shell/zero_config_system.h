// What the zero-configuration handling needs to know of the system, from the start-up's OsInfo.
#pragma once

#include "adapter/zeroconfig/zero_config_coexistence.h"
#include "os_info.h"

ZeroConfigSystem ZeroConfigSystemOf(const OsInfo& os);
