// NTSIM: a small kernel driver of ours that reads PCI configuration space for a user-mode
// caller. The caller opens "\\.\NTSIM", writes a 20-byte request and reads the answer:
//
//   offset 0  u16 command, 1 = read configuration space
//   offset 2  u16 bus << 8 | device << 3 | function
//   offset 8  u16 first register
//   offset 12 u32 bytes wanted
//   (the other bytes are not used)
//
// The read then gives the bytes from that register on, as many as were wanted, the read's
// buffer holds and the 256-byte space has; a slot without a function gives the two bytes of its
// vendor identifier, 0xFFFF, as the HAL reads it. Each open file keeps its own last request.
#pragma once

#include "ddk/io.h"

inline constexpr ULONG kNtsimRequestBytes = 20;
inline constexpr USHORT kNtsimReadConfig = 1;

// The driver's entry, for the service manager to call when the service starts. Its device is
// "\Device\NTSIM", reached as "\\.\NTSIM", whatever the service is called.
NTSTATUS NtsimDriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);
