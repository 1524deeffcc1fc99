// The adapter's stored parameters on CE: 4-byte values under HKEY_LOCAL_MACHINE
// "Comm\<device name>\Parms", the miniport's own parameter key. Written with type REG_NONE,
// read whatever their type; the key is never created here.
#pragma once

#include "win32/types.h"

// TRUE when the value was read. Without the key or the value the default is stored; with a
// null device or value name nothing is stored.
BOOL ReadAdapterParm(LPCWSTR deviceName, LPCWSTR valueName, ULONG* value, ULONG defaultValue);
// TRUE when the value was written; FALSE when the key does not exist or refuses the write.
BOOL WriteAdapterParm(LPCWSTR deviceName, LPCWSTR valueName, ULONG value);
