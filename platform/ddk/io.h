// What a driver includes: the kernel basics and the I/O manager's calls and structures.
#pragma once

#include "ddk/io_calls.h"
#include "ddk/io_mdl.h"
#include "ddk/io_types.h"
#include "ddk/ke.h"
