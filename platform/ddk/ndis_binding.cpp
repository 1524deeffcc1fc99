// The protocol's calls: registration, opening and closing bindings, and what travels over them.
#include <algorithm>

#include "ddk/ndis_blocks.h"
#include "ddk/ndis_system.h"

using ndis_detail::MiniportBlock;
using ndis_detail::OpenBlock;
using ndis_detail::OpenState;
using ndis_detail::ProtocolBlock;

void NdisRegisterProtocol(PNDIS_STATUS Status, PNDIS_HANDLE NdisProtocolHandle,
                          PNDIS_PROTOCOL_CHARACTERISTICS ProtocolCharacteristics,
                          UINT CharacteristicsLength) {
    // NDIS state is looked up per kernel, so a thread with no current kernel cannot register.
    Kernel* kernel = CurrentKernel();
    if (kernel == nullptr || ProtocolCharacteristics == nullptr || NdisProtocolHandle == nullptr) {
        *Status = NDIS_STATUS_FAILURE;
        return;
    }
    // Status first: the binds inside RegisterProtocol may already look at it.
    *Status = NDIS_STATUS_SUCCESS;
    const NDIS_STATUS result = NdisSystem::Of(*kernel).RegisterProtocol(
        *ProtocolCharacteristics, CharacteristicsLength, NdisProtocolHandle);
    *Status = result;
}

void NdisDeregisterProtocol(PNDIS_STATUS Status, NDIS_HANDLE NdisProtocolHandle) {
    auto* protocol = static_cast<ProtocolBlock*>(NdisProtocolHandle);
    if (protocol == nullptr) {
        *Status = NDIS_STATUS_FAILURE;
        return;
    }
    protocol->system->DeregisterProtocol(protocol);
    *Status = NDIS_STATUS_SUCCESS;
}

void NdisOpenAdapter(PNDIS_STATUS Status, PNDIS_STATUS OpenErrorStatus,
                     PNDIS_HANDLE NdisBindingHandle, PUINT SelectedMediumIndex,
                     PNDIS_MEDIUM MediumArray, UINT MediumArraySize, NDIS_HANDLE NdisProtocolHandle,
                     NDIS_HANDLE ProtocolBindingContext, PNDIS_STRING AdapterName,
                     UINT /*OpenOptions*/, PSTRING /*AddressingInformation*/) {
    *OpenErrorStatus = NDIS_STATUS_SUCCESS;
    auto* protocol = static_cast<ProtocolBlock*>(NdisProtocolHandle);
    if (protocol == nullptr || AdapterName == nullptr) {
        *Status = NDIS_STATUS_FAILURE;
        return;
    }
    // This shared_ptr keeps the block alive during the call; the open itself stores only a raw
    // pointer to it.
    std::shared_ptr<MiniportBlock> block = protocol->system->FindMiniport(*AdapterName);
    if (!block) {
        *Status = NDIS_STATUS_ADAPTER_NOT_FOUND;
        return;
    }
    const PNDIS_MEDIUM end = MediumArray + MediumArraySize;
    const PNDIS_MEDIUM chosen = std::find(MediumArray, end, block->medium);
    if (MediumArray == nullptr || chosen == end) {
        *Status = NDIS_STATUS_UNSUPPORTED_MEDIA;
        return;
    }

    auto open = std::make_shared<OpenBlock>();
    open->miniport = block.get();
    open->protocol = protocol->shared_from_this();
    open->protocolContext = ProtocolBindingContext;
    // Out-parameters first: a completion from the adapter's thread may come before we return.
    *NdisBindingHandle = open.get();
    *SelectedMediumIndex = static_cast<UINT>(chosen - MediumArray);
    {
        // The call is counted and the open listed before the miniport hears of it, so a completion
        // from the adapter's thread can already find the open.
        std::lock_guard lock(block->mutex);
        if (!block->EnterMiniport()) {
            *Status = NDIS_STATUS_ADAPTER_NOT_FOUND;
            return;
        }
        // The list shares ownership of the open, while the protocol's handle is a bare pointer
        // that does not keep it alive.
        block->opens.push_back(open);
    }
    const NDIS_STATUS status = block->miniport->Open(open.get());
    if (status != NDIS_STATUS_PENDING) {
        std::lock_guard lock(block->mutex);
        // Acts only while the state is still Opening, so an open that was settled in the meantime
        // is not settled a second time.
        if (open->state == OpenState::Opening) {
            if (status == NDIS_STATUS_SUCCESS) {
                open->state = OpenState::Open;
            } else {
                open->state = OpenState::Closed;
                // Drops the list's reference; once this function returns, the handle already
                // written to *NdisBindingHandle must not be used.
                std::erase(block->opens, open);
            }
        }
    }
    block->LeaveMiniport();
    *Status = status;
}

// Closes in three steps: mark the open Closing under the mutex, ask the miniport without it, then
// lock again to decide between finishing now and pending. If the miniport answers SUCCESS while a
// send is still in flight, the adapter's part is done but the binding is still held, so the caller
// gets PENDING.
void NdisCloseAdapter(PNDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle) {
    auto* open = static_cast<OpenBlock*>(NdisBindingHandle);
    if (open == nullptr) {
        *Status = NDIS_STATUS_FAILURE;
        return;
    }
    MiniportBlock& block = *open->miniport;
    // Keeps the open alive after it leaves the block's list, since the raw pointer is used until
    // the end.
    std::shared_ptr<OpenBlock> keep;
    bool askAdapter = false;
    {
        std::lock_guard lock(block.mutex);
        keep = block.FindOpen(open);
        // A handle that is no longer listed and a second close get the same answer; an open that
        // is still Opening fails below instead.
        if (!keep || open->state == OpenState::Closing) {
            *Status = NDIS_STATUS_CLOSING;
            return;
        }
        if (open->state != OpenState::Open) {
            *Status = NDIS_STATUS_FAILURE;
            return;
        }
        open->state = OpenState::Closing;
        // A leaving adapter is halted or about to be: it hears no close.
        askAdapter = !open->adapterClosed && block.EnterMiniport();
        // An adapter that is not asked counts as having closed, so nothing waits for an answer
        // that would not come.
        open->adapterClosed = !askAdapter;
    }
    bool adapterPended = false;
    if (askAdapter) {
        const NDIS_STATUS status = block.miniport->Close(open);
        adapterPended = status == NDIS_STATUS_PENDING;
        {
            std::lock_guard lock(block.mutex);
            // If the adapter's part was already marked closed while the mutex was free, the status
            // recorded then stays.
            if (!adapterPended && !open->adapterClosed) {
                open->adapterClosed = true;
                open->closeStatus = status;
            }
        }
        block.LeaveMiniport();
    }
    {
        std::lock_guard lock(block.mutex);
        // Finishes on the spot only when the miniport answered at once and nothing else holds the
        // binding; the result then goes back through *Status alone.
        if (!adapterPended && MiniportBlock::CloseReady(*open)) {
            open->state = OpenState::Closed;
            *Status = open->closeStatus;
            std::erase(block.opens, keep);
            return;
        }
        // From here the close completes through the handler, also when the adapter's completion
        // raced ahead of us: a close the adapter pended is always seen pending.
        open->closeCallReturned = true;
    }
    // Checked again now that the flag is set: if the last holder let go before that, no later
    // event might come to finish the close.
    block.FinishCloseIfDone(open);
    *Status = NDIS_STATUS_PENDING;
}

namespace {

// The common path of requests, sends and transfers: checks the binding, records the item as in
// flight, lets the miniport answer, and forgets the item again when the answer came at once.
template <typename T, typename Call>
NDIS_STATUS PassDown(NDIS_HANDLE bindingHandle, std::vector<T> OpenBlock::*list, T item,
                     Call call) {
    // `list` selects which in-flight vector of the open is used, such as &OpenBlock::sends for
    // NdisSend, and `call` makes the matching miniport call.
    auto* open = static_cast<OpenBlock*>(bindingHandle);
    if (open == nullptr || item == nullptr) {
        return NDIS_STATUS_FAILURE;
    }
    MiniportBlock& block = *open->miniport;
    {
        std::lock_guard lock(block.mutex);
        // The adapter is tested before the binding, so a closing binding on a leaving adapter
        // reports ADAPTER_REMOVED, not CLOSING.
        if (block.state != MiniportBlock::State::Active) {
            return NDIS_STATUS_ADAPTER_REMOVED;
        }
        if (open->state != OpenState::Open) {
            return NDIS_STATUS_CLOSING;
        }
        // The result is not tested because the block was just seen Active under this same mutex.
        // The item is recorded before the miniport is called, so a completion from another thread
        // finds it listed.
        block.EnterMiniport();
        ((*open).*list).push_back(item);
    }
    const NDIS_STATUS status = call(*block.miniport, open);
    bool closing = false;
    if (status != NDIS_STATUS_PENDING) {
        std::lock_guard lock(block.mutex);
        auto& items = (*open).*list;
        // The item may already be gone, which is fine. Only one entry is erased, so a second use
        // of the same pointer that is still in flight keeps its own.
        auto it = std::find(items.begin(), items.end(), item);
        if (it != items.end()) {
            items.erase(it);
        }
        closing = open->state == OpenState::Closing;
    }
    block.LeaveMiniport();
    if (closing) {
        // A close may have pended on just this item. An immediate answer brings no completion
        // call, so the close has to be finished here, after the miniport call is no longer
        // counted.
        block.FinishCloseIfDone(open);
    }
    return status;
}

}  // namespace

void NdisRequest(PNDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle, PNDIS_REQUEST NdisRequest) {
    const NDIS_STATUS status = PassDown(
        NdisBindingHandle, &OpenBlock::requests, NdisRequest,
        [&](Miniport& miniport, OpenBlock* open) { return miniport.Request(open, NdisRequest); });
    // A pended request has no result to note yet. The mutex is free again at this point, as
    // NotePacketFilter requires.
    if (status != NDIS_STATUS_PENDING && NdisBindingHandle != nullptr) {
        auto* open = static_cast<OpenBlock*>(NdisBindingHandle);
        ndis_detail::NotePacketFilter(*open->miniport, open, NdisRequest, status);
    }
    *Status = status;
}

void NdisSend(PNDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle, PNDIS_PACKET Packet) {
    *Status =
        PassDown(NdisBindingHandle, &OpenBlock::sends, Packet,
                 [&](Miniport& miniport, OpenBlock* open) { return miniport.Send(open, Packet); });
}

void NdisTransferData(PNDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle,
                      NDIS_HANDLE MacReceiveContext, UINT ByteOffset, UINT BytesToTransfer,
                      PNDIS_PACKET Packet, PUINT BytesTransferred) {
    *BytesTransferred = 0;
    *Status = PassDown(NdisBindingHandle, &OpenBlock::transfers, Packet,
                       [&](Miniport& miniport, OpenBlock* open) {
                           // The miniport writes the count itself. It stays 0 when PassDown
                           // refuses the call, and a pended transfer reports its count through
                           // CompleteTransferData.
                           return miniport.TransferData(open, MacReceiveContext, ByteOffset,
                                                        BytesToTransfer, Packet, BytesTransferred);
                       });
}
