// NDISUIO, the NDIS user-mode I/O driver of the CE system: a protocol driver bound to every
// adapter, reached from user mode as the stream device "UIO1:" (platform/ndisuio/ndisuio_defs.h).
// One handle serves every adapter: each OID request names its adapter by device name, through a
// pointer into the caller's I/O window. It is the system's driver, not the suite's; the computer
// loads it at start on CE.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ddk/io.h"

class Kernel;

// The driver's entry point, as the I/O manager's LoadDriver calls it.
NTSTATUS NdisUioDriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);

// Where the binding answers take an adapter's description from (its device name without
// "\Device\" in, the description out); set before the driver loads. Without it the description
// is the device name.
void SetNdisUioDescriptions(Kernel& kernel,
                            std::function<std::u16string(std::u16string_view deviceName)> describe);
