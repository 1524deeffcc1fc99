// The kernel basics a driver includes: levels, spin locks, lists, strings, debug output and
// the status values.
#pragma once

#include "ddk/ke_debug.h"
#include "ddk/ke_event.h"
#include "ddk/ke_irql.h"
#include "ddk/ke_list.h"
#include "ddk/ke_spinlock.h"
#include "ddk/ke_status.h"
#include "ddk/ke_time.h"
#include "ddk/kernel.h"
#include "ddk/rtl_string.h"
