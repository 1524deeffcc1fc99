// IOCTL_NDIS_REQUEST: a query or set passed down to the adapter through one of the binding's
// four request slots, with the caller's information buffer locked in place, and the packet
// filter rule that keeps one application from stopping the adapter's reception for the others.
#include "driver/ferrox5.h"
#include "win32/ndis_oids.h"

namespace ferrox5 {
namespace {

bool IsQueryOrSet(ULONG type) {
    return type == NdisRequestQueryInformation || type == NdisRequestSetInformation ||
           type == NdisRequestQueryStatistics;
}

void ReturnSlot(ADAPTER_BINDING* binding, REQUEST_SLOT* slot) {
    NdisAcquireSpinLock(&binding->requestLock);
    InsertTailList(&binding->freeRequestSlots, &slot->links);
    NdisReleaseSpinLock(&binding->requestLock);
}

// The rule for a handle clearing its packet filter: while another instance of the binding still
// wants frames, the adapter keeps its filter and the request is answered here. Returns TRUE when
// the request must not go down.
BOOLEAN AnswerFilterClearHere(ADAPTER_BINDING* binding, ULONG64 openId, ULONG value) {
    BOOLEAN othersReceive = FALSE;
    NdisAcquireSpinLock(&binding->openLock);
    OPEN_INSTANCE* own = FindOpenInstance(binding, openId);
    if (own != nullptr) {
        own->packetFilter = value;
    }
    if (value == 0) {
        for (PLIST_ENTRY entry = binding->openInstances.Flink; entry != &binding->openInstances;
             entry = entry->Flink) {
            auto* other = CONTAINING_RECORD(entry, OPEN_INSTANCE, links);
            if (other != own && other->packetFilter != 0) {
                othersReceive = TRUE;
                break;
            }
        }
    }
    NdisReleaseSpinLock(&binding->openLock);
    return othersReceive;
}

}  // namespace

NTSTATUS NdisRequestControl(DRIVER_GLOBALS& globals, PIRP irp) {
    // A request the driver cannot take in fails as a whole: an error status copies nothing back,
    // so the status says why and the caller's record is left as it was sent.
    const RequestTarget target = TakeRequest(globals, irp, STATUS_INVALID_HANDLE);
    if (target.binding == nullptr) {
        return target.completed;
    }
    RequestRecord* record = target.record;
    PFILE_OBJECT file = target.file;
    ADAPTER_BINDING* binding = target.binding;
    NdisAcquireSpinLock(&binding->requestLock);
    if (IsListEmpty(&binding->freeRequestSlots)) {
        NdisReleaseSpinLock(&binding->requestLock);
        DereferenceBinding(binding);
        return CompleteIrp(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    }
    auto* slot = CONTAINING_RECORD(RemoveHeadList(&binding->freeRequestSlots), REQUEST_SLOT, links);
    NdisReleaseSpinLock(&binding->requestLock);

    // Taken in: from here on the request succeeds and the record carries the answer.
    irp->IoStatus.Information = sizeof(RequestRecord);
    IoMarkIrpPending(irp);
    slot->irp = irp;
    slot->record = record;
    slot->mdl = nullptr;
    slot->openId = FileOpenId(file);
    NdisZeroMemory(&slot->request, sizeof(slot->request));
    const ULONG type = record->requestType;
    slot->request.RequestType = static_cast<NDIS_REQUEST_TYPE>(type);

    if (IsQueryOrSet(type)) {
        auto& info = slot->request.DATA.QUERY_INFORMATION;
        info.Oid = record->oid;
        const ULONG address = record->informationBuffer;
        const ULONG length = record->informationBufferLength;
        if (address != 0 && length != 0) {
            UCHAR* system = LockUserBuffer(address, length, &slot->mdl);
            if (system == nullptr) {
                ReturnSlot(binding, slot);
                DereferenceBinding(binding);
                record->status = NDIS_STATUS_RESOURCES;
                CompleteIrp(irp, STATUS_SUCCESS, sizeof(RequestRecord));
                return STATUS_PENDING;
            }
            info.InformationBuffer = system;
            info.InformationBufferLength = length;
        }
        record->bytesWritten = 0;
        record->bytesNeeded = 0;

        const auto& set = slot->request.DATA.SET_INFORMATION;
        if (type == NdisRequestSetInformation && set.Oid == OID_GEN_CURRENT_PACKET_FILTER &&
            set.InformationBuffer != nullptr && set.InformationBufferLength >= sizeof(ULONG) &&
            AnswerFilterClearHere(binding, slot->openId,
                                  ReadUlong(set.InformationBuffer, set.InformationBufferLength))) {
            record->status = NDIS_STATUS_SUCCESS;
            record->bytesWritten = sizeof(ULONG);
            record->bytesNeeded = 0;
            UnlockUserBuffer(slot->mdl);
            slot->mdl = nullptr;
            ReturnSlot(binding, slot);
            DereferenceBinding(binding);
            CompleteIrp(irp, STATUS_SUCCESS, sizeof(RequestRecord));
            return STATUS_PENDING;
        }
    }

    slot->status = NDIS_STATUS_PENDING;
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    NdisRequest(&status, binding->bindingHandle, &slot->request);
    if (status != NDIS_STATUS_PENDING) {
        slot->status = status;
        RequestCompleteHandler(binding, &slot->request, status);
    }
    DereferenceBinding(binding);
    return STATUS_PENDING;
}

void RequestCompleteHandler(NDIS_HANDLE protocolBindingContext, PNDIS_REQUEST ndisRequest,
                            NDIS_STATUS status) {
    auto* binding = static_cast<ADAPTER_BINDING*>(protocolBindingContext);
    auto* slot = CONTAINING_RECORD(ndisRequest, REQUEST_SLOT, request);
    PIRP irp = slot->irp;
    RequestRecord* record = slot->record;
    slot->status = status;
    record->status = status;

    const ULONG type = ndisRequest->RequestType;
    if (type == NdisRequestQueryInformation || type == NdisRequestQueryStatistics) {
        record->bytesWritten = ndisRequest->DATA.QUERY_INFORMATION.BytesWritten;
        record->bytesNeeded = ndisRequest->DATA.QUERY_INFORMATION.BytesNeeded;
    } else if (type == NdisRequestSetInformation) {
        const auto& set = ndisRequest->DATA.SET_INFORMATION;
        record->bytesWritten = set.BytesRead;
        record->bytesNeeded = set.BytesNeeded;
        if (set.Oid == OID_GEN_CURRENT_PACKET_FILTER && status == NDIS_STATUS_SUCCESS) {
            const ULONG value = set.InformationBuffer != nullptr
                                    ? ReadUlong(set.InformationBuffer, set.InformationBufferLength)
                                    : 0;
            NdisAcquireSpinLock(&binding->openLock);
            binding->packetFilter = value;
            if (OPEN_INSTANCE* own = FindOpenInstance(binding, slot->openId)) {
                own->packetFilter = value;
            }
            NdisReleaseSpinLock(&binding->openLock);
        }
    } else {
        irp->IoStatus.Information = 0;
    }

    UnlockUserBuffer(slot->mdl);
    slot->mdl = nullptr;
    const ULONG_PTR information = irp->IoStatus.Information;
    ReturnSlot(binding, slot);
    CompleteIrp(irp, STATUS_SUCCESS, information);
}

}  // namespace ferrox5
