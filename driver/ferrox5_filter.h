// The one way the driver reaches the filter interpreter: a program is checked and decoded once
// when a handle sets it, and run over each frame the receive handler offers the handle.
#pragma once

#include "ddk/ndis_types.h"

class FilterProgram;

namespace ferrox5 {

// An instance's filter program: the bytes as set (kept for the record) and the interpreter's
// decoded form. Zeroed means none.
struct FILTER_PROGRAM {
    UCHAR* program;
    ULONG length;
    FilterProgram* decoded;
};

inline bool HasFilter(const FILTER_PROGRAM& filter) {
    return filter.program != nullptr;
}

// Checks and decodes the program into `made` (zeroed beforehand). STATUS_INVALID_PARAMETER for a
// program that is refused, STATUS_INSUFFICIENT_RESOURCES when memory runs out; `made` stays
// empty then.
NTSTATUS FilterMake(FILTER_PROGRAM* made, const void* program, ULONG length);
void FilterFree(FILTER_PROGRAM* filter);
// The snap length the program gives the frame: the header (H bytes) and look-ahead (L bytes)
// seen as one, and the frame length for the length load.
ULONG FilterRun(const FILTER_PROGRAM& filter, const UCHAR* header, UINT headerSize,
                const UCHAR* lookahead, UINT lookaheadSize, UINT frameLength);

}  // namespace ferrox5
