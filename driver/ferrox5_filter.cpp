// The bridge to the filter-program library (bpf/): the instance keeps the program as it was set
// and the library's decoded form, which is what the receive path runs.
#include <new>

#include "bpf/filter_program.h"
#include "driver/ferrox5.h"

namespace ferrox5 {

NTSTATUS FilterMake(FILTER_PROGRAM* made, const void* program, ULONG length) {
    NdisZeroMemory(made, sizeof(*made));
    auto* decoded = new (std::nothrow) FilterProgram();
    if (decoded == nullptr) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    const NTSTATUS status = ValidateFilterProgram(program, length, decoded);
    if (!NT_SUCCESS(status)) {
        delete decoded;
        return status;
    }
    auto* copy = static_cast<UCHAR*>(AllocateZeroed(length));
    if (copy == nullptr) {
        delete decoded;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    NdisMoveMemory(copy, program, length);
    made->program = copy;
    made->length = length;
    made->decoded = decoded;
    return STATUS_SUCCESS;
}

void FilterFree(FILTER_PROGRAM* filter) {
    delete filter->decoded;
    if (filter->program != nullptr) {
        FreeMemory(filter->program, filter->length);
    }
    NdisZeroMemory(filter, sizeof(*filter));
}

ULONG FilterRun(const FILTER_PROGRAM& filter, const UCHAR* header, UINT headerSize,
                const UCHAR* lookahead, UINT lookaheadSize, UINT frameLength) {
    return filter.decoded->Run(header, headerSize, lookahead, lookaheadSize, frameLength);
}

}  // namespace ferrox5
