// A binding answer of the user-mode I/O driver is read by RavlanCE from a buffer the driver
// filled: whatever its offsets and lengths say, reading it stays inside the answer and the
// record, and a record it accepts holds NUL-terminated names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "binding_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UioBindingBufferSize) {
        return 0;
    }
    // Exactly the answered bytes are allocated, so a read past them is caught.
    BYTE* answer = new BYTE[size == 0 ? 1 : size];
    std::memcpy(answer, data, size);
    BindingRecord record;
    if (ReadBindingAnswer(answer, static_cast<ULONG>(size), &record)) {
        if (record.deviceName[511] != 0 || record.deviceDescription[511] != 0) {
            std::abort();
        }
    } else if (record.deviceName[0] != 0) {
        std::abort();
    }
    delete[] answer;
    return 0;
}
