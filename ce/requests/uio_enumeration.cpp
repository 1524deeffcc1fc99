/*
 * Walks the driver's bindings by index and turns each answer into a record, after checking that
 * its offsets and lengths stay inside the bytes received. The name from that record then addresses
 * the adapter for its identifier, MAC address and vendor text, so the answer has to be read first.
 * The count moves only when a binding is accepted, which keeps the accepted records together at
 * the front.
 */
#include "uio_enumeration.h"

#include <cstdint>
#include <cstring>

#include "ndisuio/ndisuio_defs.h"
#include "private_oids.h"
#include "uio_requests.h"
#include "win32/errors.h"
#include "win32/file.h"
#include "win32/ndis_oids.h"

BOOL ReadBindingAnswer(const BYTE* answer, ULONG answered, BindingRecord* record) {
    std::memset(record, 0, sizeof(*record));
    if (answered < sizeof(NDISUIO_QUERY_BINDING) || answered > UioBindingBufferSize) {
        return FALSE;
    }
    NDISUIO_QUERY_BINDING head;
    std::memcpy(&head, answer, sizeof(head));
    // Computed in 64 bits: an offset near 2^32 must not wrap back into the buffer.
    const auto fits = [answered](ULONG offset, ULONG length, size_t field) {
        return length <= field && std::uint64_t{offset} + length <= answered;
    };
    // Both strings are checked before either is copied, so a refused answer leaves the record all
    // zero.
    if (!fits(head.DeviceNameOffset, head.DeviceNameLength, sizeof(record->deviceName)) ||
        !fits(head.DeviceDescrOffset, head.DeviceDescrLength, sizeof(record->deviceDescription))) {
        return FALSE;
    }
    // Lengths are in bytes: 10 copies five characters, and the zeroed record supplies the NUL.
    std::memcpy(record->deviceName, answer + head.DeviceNameOffset, head.DeviceNameLength);
    std::memcpy(record->deviceDescription, answer + head.DeviceDescrOffset, head.DeviceDescrLength);
    // The name is used as a NUL-terminated string: one filling its whole field has none.
    record->deviceName[511] = 0;
    record->deviceDescription[511] = 0;
    return TRUE;
}

BOOL UioEnumerateAdapters(HANDLE handle, BindingRecord* records, ULONG mask, ULONG match,
                          ULONG* count) {
    if (records == nullptr || count == nullptr) {
        return FALSE;
    }
    *count = 0;
    for (ULONG index = 0; index < BindingRecordCount; ++index) {
        BYTE buffer[UioBindingBufferSize] = {};
        std::memcpy(buffer, &index, sizeof(index));
        DWORD returned = 0;
        if (!DeviceIoControl(handle, IOCTL_NDISUIO_QUERY_BINDING, buffer,
                             sizeof(NDISUIO_QUERY_BINDING), buffer, UioBindingBufferSize, &returned,
                             nullptr)) {
            return GetLastError() == static_cast<DWORD>(ERROR_NO_MORE_ITEMS) ? TRUE : FALSE;
        }
        // A skipped binding leaves the count alone, so the next one overwrites its record; entries
        // from the count onwards may hold leftovers.
        BindingRecord& record = records[*count];
        if (!ReadBindingAnswer(buffer, returned, &record)) {
            SetLastError(ERROR_INVALID_DATA);
            return FALSE;
        }
        ULONG adapterId = 0;
        if (UioQueryUlong(handle, record.deviceName, OID_KS_ADAPTER_ID, &adapterId) != 0) {
            continue;
        }
        if (mask != 0 && (adapterId & mask) != match) {
            continue;
        }
        record.adapterId = adapterId;
        // The result is not checked: if the read fails, the binding is still accepted and its
        // address stays zero.
        UioReadPrivate(handle, record.deviceName, 0, record.macAddress, sizeof(record.macAddress));
        ULONG ignored = 0;
        UioQueryOid(handle, record.deviceName, OID_GEN_VENDOR_DESCRIPTION, record.vendorDescription,
                    sizeof(record.vendorDescription), &ignored);
        record.vendorDescription[sizeof(record.vendorDescription) - 1] = 0;
        ++*count;
    }
    return FALSE;  // eight bindings and the list has not ended
}
