// One adapter found by the enumeration of NDISUIO's bindings (the device selection dialog keeps
// eight), and the reading of one binding answer into it.
#pragma once

#include "win32/types.h"

struct BindingRecord {
    WCHAR deviceName[512];         // 1024 bytes, as NDISUIO returns it, the rest zero
    WCHAR deviceDescription[512];  // 1024 bytes
    char vendorDescription[512];   // the ASCII answer of OID_GEN_VENDOR_DESCRIPTION
    ULONG adapterId;               // vendor id low 16 bits, device id high 16 bits
    BYTE macAddress[6];
};

inline constexpr int BindingRecordCount = 8;
inline constexpr ULONG UioBindingBufferSize = 1024;

// Copies the name and description of a binding answer of `answered` bytes into `record` (zeroed
// first). FALSE, leaving the record zero, when an offset or length reaches past the answer or
// past its field: an answer the driver could not have given is refused, never followed.
BOOL ReadBindingAnswer(const BYTE* answer, ULONG answered, BindingRecord* record);
