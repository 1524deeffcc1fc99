// IOCTL_DRIVER_REQUEST: the OIDs the driver answers itself (its counters, its binding list,
// time stamps, per-handle settings) and the few published OIDs it answers for the binding.
#include <cstring>

#include "ddk/ke_time.h"
#include "driver/ferrox5.h"
#include "win32/ndis_oids.h"

namespace ferrox5 {
namespace {

// What OID_GEN_SUPPORTED_LIST returns, byte for byte. Fifteen OIDs of 4 bytes make the 60 asserted
// below, which is also the capacity of ANSWER. OID_DRV_EXCLUDE_PATTERN and OID_DRV_TIMESTAMP_MODE
// are listed although they can only be set; a query for them ends in INVALID_OID.
const ULONG kSupportedList[] = {
    OID_GEN_SUPPORTED_LIST,
    OID_GEN_DRIVER_VERSION,
    OID_GEN_VENDOR_DESCRIPTION,
    OID_GEN_XMIT_OK,
    OID_GEN_RCV_OK,
    OID_DRV_RCV_NO_DESCRIPTOR,
    OID_DRV_RCV_NO_READ,
    OID_DRV_XMIT_NO_DESCRIPTOR,
    OID_DRV_INTERFACE_VERSION,
    OID_DRV_BINDING_LIST,
    OID_DRV_BINDING_FLAGS,
    OID_DRV_EXCLUDE_PATTERN,
    OID_DRV_TIMESTAMP_MODE,
    OID_DRV_TIME_BASE,
    OID_DRV_RESERVED,
};
static_assert(sizeof(kSupportedList) == 60);

// A query's answer, built before the caller's buffer is touched.
struct ANSWER {
    // Sized by the supported list, so a new entry there makes room for itself; the other answers
    // copied here have to fit in the same space.
    UCHAR bytes[sizeof(kSupportedList)];
    ULONG size;
};

LONG ReadCounter(const LONG* counter) {
    // Relaxed is enough: each counter is read whole, but queries for two counters give no common
    // moment.
    return __atomic_load_n(counter, __ATOMIC_RELAXED);
}

void PutUlong(ANSWER* answer, ULONG value) {
    std::memcpy(answer->bytes, &value, sizeof(value));
    answer->size = sizeof(value);
}

// Fills the answer of a fixed-size query. INVALID_OID for an OID that is not answered here (or
// only set); ADAPTER_NOT_OPEN when it needs the handle's instance and there is none.
NDIS_STATUS FixedAnswer(ADAPTER_BINDING* binding, ULONG64 openId, NDIS_OID oid, ANSWER* answer) {
    DRIVER_GLOBALS& globals = *binding->globals;
    switch (oid) {
        case OID_GEN_SUPPORTED_LIST:
            std::memcpy(answer->bytes, kSupportedList, sizeof(kSupportedList));
            answer->size = sizeof(kSupportedList);
            return NDIS_STATUS_SUCCESS;
        case OID_GEN_VENDOR_DESCRIPTION:
            answer->size = static_cast<ULONG>(std::strlen(FERROX5_VENDOR_DESCRIPTION) + 1);
            std::memcpy(answer->bytes, FERROX5_VENDOR_DESCRIPTION, answer->size);
            return NDIS_STATUS_SUCCESS;
        case OID_GEN_DRIVER_VERSION:
            std::memcpy(answer->bytes, &FERROX5_DRIVER_VERSION, sizeof(FERROX5_DRIVER_VERSION));
            answer->size = sizeof(FERROX5_DRIVER_VERSION);
            return NDIS_STATUS_SUCCESS;
        case OID_GEN_XMIT_OK:
            PutUlong(answer, ReadCounter(&binding->transmitOk));
            return NDIS_STATUS_SUCCESS;
        case OID_GEN_RCV_OK:
            PutUlong(answer, ReadCounter(&binding->receiveDelivered));
            return NDIS_STATUS_SUCCESS;
        case OID_DRV_RCV_NO_DESCRIPTOR:
            PutUlong(answer, ReadCounter(&binding->receiveNoDescriptor));
            return NDIS_STATUS_SUCCESS;
        case OID_DRV_RCV_NO_READ:
            PutUlong(answer, ReadCounter(&binding->receiveNoRead));
            return NDIS_STATUS_SUCCESS;
        case OID_DRV_XMIT_NO_DESCRIPTOR:
            PutUlong(answer, ReadCounter(&binding->transmitNoDescriptor));
            return NDIS_STATUS_SUCCESS;
        case OID_DRV_INTERFACE_VERSION:
            PutUlong(answer, FERROX5_INTERFACE_VERSION);
            return NDIS_STATUS_SUCCESS;
        case OID_DRV_RESERVED:
            PutUlong(answer, 0);
            return NDIS_STATUS_SUCCESS;
        case OID_DRV_BINDING_FLAGS: {
            ULONG flags = 0;
            // Pairs with the release store in CreateBinding. That store comes before the adapter
            // is opened, so this flag tells that NDIS has offered an adapter, while the other
            // tells that some binding is on the list now. The first can be set without the second.
            if (__atomic_load_n(&globals.ndisHasBound, __ATOMIC_ACQUIRE)) {
                flags |= BINDING_FLAG_NDIS_HAS_BOUND;
            }
            NdisAcquireSpinLock(&globals.bindingListLock);
            if (!IsListEmpty(&globals.bindingList)) {
                flags |= BINDING_FLAG_ANY_BINDING;
            }
            NdisReleaseSpinLock(&globals.bindingListLock);
            PutUlong(answer, flags);
            return NDIS_STATUS_SUCCESS;
        }
        case OID_DRV_TIME_BASE: {
            NdisAcquireSpinLock(&binding->openLock);
            OPEN_INSTANCE* instance = FindOpenInstance(binding, openId);
            // The setting is copied under the lock; after the release, instance is only compared
            // with null, because it may be freed by then.
            const BOOLEAN counter = instance != nullptr && instance->performanceCounterStamps;
            NdisReleaseSpinLock(&binding->openLock);
            if (instance == nullptr) {
                return NDIS_STATUS_ADAPTER_NOT_OPEN;
            }
            TimeBase base;
            base.performanceCounter = counter ? 1 : 0;
            base.valid = 1;
            if (counter) {
                LARGE_INTEGER frequency;
                base.currentTime = KeQueryPerformanceCounter(&frequency).QuadPart;
                base.ticksPerSecond = frequency.QuadPart;
            } else {
                LARGE_INTEGER now;
                NdisGetCurrentSystemTime(&now);
                base.currentTime = now.QuadPart;
                // System time counts units of 100 nanoseconds, which is 10000000 to the second.
                base.ticksPerSecond = 10000000;
            }
            std::memcpy(answer->bytes, &base, sizeof(base));
            answer->size = sizeof(base);
            return NDIS_STATUS_SUCCESS;
        }
        default:
            return NDIS_STATUS_INVALID_OID;
    }
}

// The binding list, packed into `length` bytes: entries from the start, a u32 0 after them,
// names from the end (the last byte unused). Written only when all of it fits; otherwise
// BUFFER_TOO_SHORT with the bytes needed and the buffer untouched.
NDIS_STATUS WriteBindingList(DRIVER_GLOBALS& globals, UCHAR* buffer, ULONG length,
                             RequestRecord* record) {
    // Held across both passes, so the list that was measured is the list that is written.
    NdisAcquireSpinLock(&globals.bindingListLock);
    // 64 bits wide so the sum does not wrap before it is compared with length. It starts with the
    // closing u32 and the unused byte, 5 in all; a 7-character name then adds its entry and 8
    // bytes for the text and its NUL.
    ULONGLONG needed = sizeof(ULONG) + 1;
    for (PLIST_ENTRY entry = globals.bindingList.Flink; entry != &globals.bindingList;
         entry = entry->Flink) {
        auto* binding = CONTAINING_RECORD(entry, ADAPTER_BINDING, links);
        needed += sizeof(BindingListEntry) + binding->adapterName.Length / sizeof(WCHAR) + 1;
    }
    if (needed > length) {
        NdisReleaseSpinLock(&globals.bindingListLock);
        record->bytesNeeded = static_cast<ULONG>(needed);
        return NDIS_STATUS_BUFFER_TOO_SHORT;
    }
    ULONG entryOffset = 0;
    ULONG nameEnd = length - 1;  // the byte at L-1 stays unused
    // InsertHeadList puts new bindings first, so the newest comes out first, with its name nearest
    // the end of the buffer.
    for (PLIST_ENTRY entry = globals.bindingList.Flink; entry != &globals.bindingList;
         entry = entry->Flink) {
        auto* binding = CONTAINING_RECORD(entry, ADAPTER_BINDING, links);
        BindingListEntry item;
        item.origin = binding->boundByNdis ? BINDING_ORIGIN_NDIS : BINDING_ORIGIN_APPLICATION;
        item.nameSize = binding->adapterName.Length / sizeof(WCHAR) + 1;
        // With length 100 and a 7-character name first, nameEnd is 99, nameSize 8 and nameOffset
        // 91: the text takes bytes 91 to 97, its NUL byte 98, and the next name ends where this
        // one starts.
        item.nameOffset = nameEnd - item.nameSize;
        ANSI_STRING ansi;
        ansi.Buffer = reinterpret_cast<PCHAR>(buffer + item.nameOffset);
        ansi.Length = 0;
        ansi.MaximumLength = static_cast<USHORT>(item.nameSize);
        NdisUnicodeStringToAnsiString(&ansi, &binding->adapterName);
        buffer[nameEnd - 1] = '\0';
        std::memcpy(buffer + entryOffset, &item, sizeof(item));
        entryOffset += sizeof(item);
        nameEnd = item.nameOffset;
    }
    NdisReleaseSpinLock(&globals.bindingListLock);
    const ULONG terminator = 0;
    // Entries and terminator grow up towards the names. The size check above keeps them apart, and
    // at an exact fit the terminator ends right where the last name begins.
    std::memcpy(buffer + entryOffset, &terminator, sizeof(terminator));
    record->bytesWritten = sizeof(RequestRecord);
    return NDIS_STATUS_SUCCESS;
}

NDIS_STATUS Query(ADAPTER_BINDING* binding, ULONG64 openId, RequestRecord* record) {
    const ULONG address = record->informationBuffer;
    const ULONG length = record->informationBufferLength;
    if (record->oid == OID_DRV_BINDING_LIST) {
        if (address == 0 || length == 0) {
            // Asked without a buffer, the list is not measured: the caller gets a fixed size to
            // try with. A buffer that turns out too small is answered with the exact need.
            record->bytesNeeded = BINDING_LIST_SIZE_HINT;
            return NDIS_STATUS_BUFFER_TOO_SHORT;
        }
        PMDL mdl;
        // Prepared before bindingListLock is taken, because user memory must not fault while a
        // spin lock is held.
        UCHAR* buffer = LockUserBuffer(address, length, &mdl);
        if (buffer == nullptr) {
            return NDIS_STATUS_RESOURCES;
        }
        NDIS_STATUS status = WriteBindingList(*binding->globals, buffer, length, record);
        UnlockUserBuffer(mdl);
        return status;
    }
    ANSWER answer;
    NdisZeroMemory(&answer, sizeof(answer));
    // The size is known before the value: ask for it with a scratch answer that needs no
    // instance, so a short buffer is reported the same way for every OID.
    NDIS_STATUS status = FixedAnswer(binding, openId, record->oid, &answer);
    if (status == NDIS_STATUS_INVALID_OID) {
        return status;
    }
    // FixedAnswer leaves the size at 0 when the time base has no instance to go by, so it is taken
    // from the type. A short buffer then gets BUFFER_TOO_SHORT with or without an instance;
    // ADAPTER_NOT_OPEN follows once the buffer is large enough.
    const ULONG size = record->oid == OID_DRV_TIME_BASE ? ULONG{sizeof(TimeBase)} : answer.size;
    if (address == 0 || length == 0 || length < size) {
        record->bytesNeeded = size;
        return NDIS_STATUS_BUFFER_TOO_SHORT;
    }
    if (status != NDIS_STATUS_SUCCESS) {
        return status;
    }
    PMDL mdl;
    UCHAR* buffer = LockUserBuffer(address, length, &mdl);
    if (buffer == nullptr) {
        return NDIS_STATUS_RESOURCES;
    }
    std::memcpy(buffer, answer.bytes, size);
    UnlockUserBuffer(mdl);
    record->bytesWritten = size;
    return NDIS_STATUS_SUCCESS;
}

NDIS_STATUS SetOnInstance(ADAPTER_BINDING* binding, ULONG64 openId, RequestRecord* record,
                          const UCHAR* buffer, ULONG length) {
    const NDIS_OID oid = record->oid;
    if (oid != OID_DRV_TIMESTAMP_MODE && oid != OID_DRV_EXCLUDE_PATTERN) {
        return NDIS_STATUS_INVALID_OID;
    }
    // The caller may change its buffer while we look: take what we need once.
    UCHAR copy[EXCLUDE_PATTERN_HEADER + EXCLUDE_PATTERN_MAX] = {};
    // Longer input is cut to the largest valid pattern with its header; the checks below still
    // compare the full length.
    const ULONG taken = length < sizeof(copy) ? length : ULONG{sizeof(copy)};
    if (taken > 0) {
        std::memcpy(copy, buffer, taken);
    }

    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
    NdisAcquireSpinLock(&binding->openLock);
    OPEN_INSTANCE* instance = FindOpenInstance(binding, openId);
    if (instance == nullptr) {
        status = NDIS_STATUS_ADAPTER_NOT_OPEN;
    } else if (oid == OID_DRV_TIMESTAMP_MODE) {
        if (length < sizeof(ULONG)) {
            record->bytesNeeded = sizeof(ULONG);
            status = NDIS_STATUS_BUFFER_TOO_SHORT;
        } else {
            // Any value but 0 selects the performance counter, which OID_DRV_TIME_BASE then
            // reports too.
            instance->performanceCounterStamps = ReadUlong(copy, sizeof(ULONG)) != 0;
            record->bytesWritten = length;
        }
    } else {
        EXCLUDE_PATTERN& pattern = instance->excludePattern;
        // The old pattern goes first, so a set that is refused below leaves the instance with no
        // pattern, unlike SetFilterProgram, where a refused program leaves the old one. A complete
        // header with a wanted length of 0 also removes the pattern.
        pattern.length = 0;
        // The pattern length is the second u32, so 8 bytes must be present before it is read;
        // shorter input counts as 0.
        const ULONG wanted = length >= 8 ? ReadUlong(copy + 4, sizeof(ULONG)) : 0;
        if (length < EXCLUDE_PATTERN_HEADER) {
            record->bytesNeeded = EXCLUDE_PATTERN_HEADER;
            status = NDIS_STATUS_BUFFER_TOO_SHORT;
        } else if (wanted > EXCLUDE_PATTERN_MAX) {
            // Tested before the sum below, so EXCLUDE_PATTERN_HEADER + wanted stays small and
            // cannot wrap. bytesNeeded stays 0, as no larger buffer would make such a pattern
            // acceptable.
            status = NDIS_STATUS_BUFFER_TOO_SHORT;
        } else if (length < EXCLUDE_PATTERN_HEADER + wanted) {
            record->bytesNeeded = EXCLUDE_PATTERN_HEADER + wanted;
            status = NDIS_STATUS_BUFFER_TOO_SHORT;
        } else {
            pattern.offset = ReadUlong(copy, sizeof(ULONG));
            // At this point wanted is at most EXCLUDE_PATTERN_MAX and length covers it, so these
            // bytes were all copied above.
            std::memcpy(pattern.bytes, copy + EXCLUDE_PATTERN_HEADER, wanted);
            pattern.length = wanted;
            record->bytesWritten = length;
        }
    }
    NdisReleaseSpinLock(&binding->openLock);
    return status;
}

}  // namespace

NTSTATUS DriverRequestControl(DRIVER_GLOBALS& globals, PIRP irp) {
    // As for IOCTL_NDIS_REQUEST: only a request that cannot be taken in fails, and then the
    // record stays as sent; every answer after that is in the record.
    const RequestTarget target = TakeRequest(globals, irp, STATUS_UNSUCCESSFUL);
    // Without a binding the request has already been answered, and the irp must not be touched
    // again.
    if (target.binding == nullptr) {
        return target.completed;
    }
    RequestRecord* record = target.record;
    ADAPTER_BINDING* binding = target.binding;
    const ULONG64 openId = FileOpenId(target.file);
    // Values the caller sent in must not pass for results: the paths below set at most one of the
    // two.
    record->bytesWritten = 0;
    record->bytesNeeded = 0;
    switch (record->requestType) {
        case NdisRequestQueryInformation:
        case NdisRequestQueryStatistics:
            record->status = Query(binding, openId, record);
            break;
        case NdisRequestSetInformation: {
            // No buffer is a buffer of 0 bytes: too short, with the bytes needed, as a short one.
            PMDL mdl = nullptr;
            UCHAR* buffer = nullptr;
            ULONG length = 0;
            if (record->informationBuffer != 0 && record->informationBufferLength != 0) {
                length = record->informationBufferLength;
                buffer = LockUserBuffer(record->informationBuffer, length, &mdl);
                if (buffer == nullptr) {
                    record->status = NDIS_STATUS_RESOURCES;
                    // Leaves the switch, not the function, so the reference is still dropped and
                    // the record returned.
                    break;
                }
            }
            record->status = SetOnInstance(binding, openId, record, buffer, length);
            UnlockUserBuffer(mdl);
            break;
        }
        default:
            record->status = NDIS_STATUS_INVALID_OID;
            break;
    }
    DereferenceBinding(binding);
    // The byte count covers the whole record, so the status and both counts reach the caller.
    return CompleteIrp(irp, STATUS_SUCCESS, sizeof(RequestRecord));
}

}  // namespace ferrox5
