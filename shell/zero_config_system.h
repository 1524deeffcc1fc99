// What the zero-configuration handling needs to know of the system, from the start-up's OsInfo.
#pragma once

#include "os_info.h"
#include "zero_config.h"

ZeroConfigSystem ZeroConfigSystemOf(const OsInfo& os);
