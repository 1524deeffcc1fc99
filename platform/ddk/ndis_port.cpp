// The miniport block: what NDIS does when an adapter completes or indicates something.
#include <algorithm>
#include <array>
#include <cstring>

#include "ddk/ndis_blocks.h"
#include "ddk/ndis_system.h"
#include "win32/ndis_oids.h"

namespace ndis_detail {

namespace {

// Removes the first match by moving the last item into its place, so order is lost: taking a from
// a, b, c leaves c, b.
template <typename T>
bool TakeFrom(std::vector<T>& items, T item) {
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) {
        return false;
    }
    *it = items.back();
    items.pop_back();
    return true;
}

// The bindings one indication goes to. Most adapters have one or two, so the common case needs
// no allocation on the receive path.
class IndicationTargets {
  public:
    // The first four bindings fill the inline slots and the fifth becomes overflow[0], which
    // operator[] reaches as index 4 - 4. The count covers both stores.
    void Add(std::shared_ptr<OpenBlock> open) {
        if (count < inline_.size()) {
            inline_[count] = std::move(open);
        } else {
            overflow.push_back(std::move(open));
        }
        ++count;
    }
    std::size_t Size() const { return count; }
    OpenBlock& operator[](std::size_t i) const {
        return i < inline_.size() ? *inline_[i] : *overflow[i - inline_.size()];
    }

  private:
    std::array<std::shared_ptr<OpenBlock>, 4> inline_;
    std::vector<std::shared_ptr<OpenBlock>> overflow;
    std::size_t count = 0;
};

}  // namespace

// Members are initialised in declaration order, so miniport must stay declared before name, medium
// and stationAddress, whose initialisers read through it.
MiniportBlock::MiniportBlock(NdisSystem& system, std::shared_ptr<Miniport> adapter)
    : system(system),
      kernel(system.OwningKernel()),
      miniport(std::move(adapter)),
      name(miniport->DeviceName()),
      medium(miniport->Medium()),
      stationAddress(miniport->StationAddress()) {
    // The descriptor points into name's own storage, so name must not change afterwards. Lengths
    // are in bytes: ten characters give 20.
    nameString.Buffer = const_cast<WCHAR*>(name.data());
    nameString.Length = static_cast<USHORT>(name.size() * sizeof(WCHAR));
    nameString.MaximumLength = nameString.Length;
}

// The handle is only compared, not dereferenced, so a binding already erased from opens is simply
// not found. Callers hold the mutex; the returned pointer keeps the binding alive after they
// release it.
std::shared_ptr<OpenBlock> MiniportBlock::FindOpen(MiniportOpen handle) {
    for (const auto& open : opens) {
        if (open.get() == handle) {
            return open;
        }
    }
    return nullptr;
}

// Refuses without counting once the adapter is no longer Active. Each true result must be matched
// by one LeaveMiniport.
bool MiniportBlock::EnterMiniport() {
    if (state != State::Active) {
        return false;
    }
    ++busy.count;
    return true;
}

void MiniportBlock::LeaveMiniport() {
    // A wake-up is needed only when the last user leaves an adapter that is no longer Active; in
    // normal running the count falls to zero silently.
    if (--busy.count == 0 && state != State::Active) {
        busy.Notify();
    }
}

// A close waits for the adapter's answer, for every pended item and for every running handler.
// With one send still out and one indication running, both must end first, in either order. Call
// it with the mutex held.
bool MiniportBlock::CloseReady(const OpenBlock& open) {
    return open.state == OpenState::Closing && open.adapterClosed && open.requests.empty() &&
           open.sends.empty() && open.transfers.empty() && open.callbacks == 0;
}

// Called whenever something that held up a close has ended; whichever call finds nothing left
// completes it. Changing the state and erasing the binding under the mutex lets just one caller
// through, so the close handler runs once.
void MiniportBlock::FinishCloseIfDone(OpenBlock* open) {
    std::shared_ptr<OpenBlock> keep;
    {
        std::lock_guard lock(mutex);
        keep = FindOpen(open);
        if (!keep || !keep->closeCallReturned || !CloseReady(*keep)) {
            return;
        }
        keep->state = OpenState::Closed;
        std::erase(opens, keep);
    }
    // The mutex is already released, so the handler may call back into NDIS. The binding has left
    // opens, and keep holds it until the handler returns.
    CLOSE_ADAPTER_COMPLETE_HANDLER handler =
        keep->protocol->characteristics.CloseAdapterCompleteHandler;
    if (handler != nullptr) {
        HandlerScope scope(kernel);
        handler(keep->protocolContext, keep->closeStatus);
    }
}

// Settles a pended open. Only a binding still in Opening is accepted, so a repeated completion
// does nothing. A failed open is erased before the protocol hears of it, with keep holding the
// block for the callback.
void OpenFinished(MiniportBlock& block, OpenBlock* open, NDIS_STATUS status) {
    std::shared_ptr<OpenBlock> keep;
    {
        std::lock_guard lock(block.mutex);
        keep = block.FindOpen(open);
        if (!keep || keep->state != OpenState::Opening) {
            return;
        }
        if (status == NDIS_STATUS_SUCCESS) {
            keep->state = OpenState::Open;
        } else {
            keep->state = OpenState::Closed;
            std::erase(block.opens, keep);
        }
    }
    OPEN_ADAPTER_COMPLETE_HANDLER handler =
        keep->protocol->characteristics.OpenAdapterCompleteHandler;
    if (handler != nullptr) {
        HandlerScope scope(block.kernel);
        handler(keep->protocolContext, status, NDIS_STATUS_SUCCESS);
    }
}

void MiniportBlock::CompleteOpen(MiniportOpen open, NDIS_STATUS status) {
    if (state == State::Removed) {
        return;
    }
    OpenFinished(*this, static_cast<OpenBlock*>(open), status);
}

void MiniportBlock::CompleteClose(MiniportOpen open, NDIS_STATUS status) {
    std::shared_ptr<OpenBlock> keep;
    {
        std::lock_guard lock(mutex);
        keep = FindOpen(open);
        // A second completion of the same close is ignored, so the first status is the one
        // reported.
        if (!keep || keep->state != OpenState::Closing || keep->adapterClosed) {
            return;
        }
        keep->adapterClosed = true;
        keep->closeStatus = status;
    }
    // The adapter's answer alone may not be enough: pended items or running handlers leave the
    // close to a later call.
    FinishCloseIfDone(keep.get());
}

namespace {

// Takes one pended item of the open out of its list for completion, holding the binding open
// until the protocol's completion handler has run. Null when the item is not pending (already
// failed by a removal, or completed twice).
template <typename T>
std::shared_ptr<OpenBlock> TakePending(MiniportBlock& block, MiniportOpen open,
                                       std::vector<T> OpenBlock::*list, T item) {
    std::lock_guard lock(block.mutex);
    std::shared_ptr<OpenBlock> keep = block.FindOpen(open);
    if (!keep || !TakeFrom((*keep).*list, item)) {
        return nullptr;
    }
    // Raised under the same lock that removed the item. Otherwise CloseReady could see an empty
    // list and no callback, and finish the close before the completion handler had run.
    ++keep->callbacks;
    return keep;
}

// The mutex is released before FinishCloseIfDone, which locks it again. The caller's shared
// pointer keeps the binding valid throughout.
void ReleaseCallback(MiniportBlock& block, OpenBlock& open) {
    {
        std::lock_guard lock(block.mutex);
        --open.callbacks;
    }
    block.FinishCloseIfDone(&open);
}

}  // namespace

void MiniportBlock::CompleteRequest(MiniportOpen open, PNDIS_REQUEST request, NDIS_STATUS status) {
    std::shared_ptr<OpenBlock> keep = TakePending(*this, open, &OpenBlock::requests, request);
    if (!keep) {
        return;
    }
    // Read before the handler runs, because the protocol may free or reuse the request once it is
    // told of the completion.
    NotePacketFilter(*this, keep.get(), request, status);
    if (REQUEST_COMPLETE_HANDLER handler = keep->protocol->characteristics.RequestCompleteHandler) {
        HandlerScope scope(kernel);
        handler(keep->protocolContext, request, status);
    }
    ReleaseCallback(*this, *keep);
}

void MiniportBlock::CompleteSend(MiniportOpen open, PNDIS_PACKET packet, NDIS_STATUS status) {
    std::shared_ptr<OpenBlock> keep = TakePending(*this, open, &OpenBlock::sends, packet);
    if (!keep) {
        return;
    }
    if (SEND_COMPLETE_HANDLER handler = keep->protocol->characteristics.SendCompleteHandler) {
        HandlerScope scope(kernel);
        handler(keep->protocolContext, packet, status);
    }
    // If the handler itself closed the binding, its callback count has held the close back until
    // here.
    ReleaseCallback(*this, *keep);
}

void MiniportBlock::CompleteTransferData(MiniportOpen open, PNDIS_PACKET packet, NDIS_STATUS status,
                                         UINT bytesTransferred) {
    std::shared_ptr<OpenBlock> keep = TakePending(*this, open, &OpenBlock::transfers, packet);
    if (!keep) {
        return;
    }
    if (TRANSFER_DATA_COMPLETE_HANDLER handler =
            keep->protocol->characteristics.TransferDataCompleteHandler) {
        HandlerScope scope(kernel);
        handler(keep->protocolContext, packet, status, bytesTransferred);
    }
    ReleaseCallback(*this, *keep);
}

namespace {

// Collects the open bindings for one indication (those `wanted` picks) and holds them (and the
// adapter's busy count) until every handler has run. False when the adapter is leaving.
template <typename Wanted>
bool BeginIndication(MiniportBlock& block, IndicationTargets& targets, Wanted wanted) {
    // One lock covers the Active check and the collection. On false nothing has been counted, so
    // EndIndication must not be called.
    std::lock_guard lock(block.mutex);
    if (!block.EnterMiniport()) {
        return false;
    }
    for (const auto& open : block.opens) {
        // Bindings still opening or already closing are passed over; only those in Open are
        // counted and receive the indication.
        if (open->state == OpenState::Open && wanted(*open)) {
            ++open->callbacks;
            targets.Add(open);
        }
    }
    return true;
}

// Undoes BeginIndication: drops every callback count under one lock, then the adapter's busy
// count, and then completes closes that were waiting for these handlers.
void EndIndication(MiniportBlock& block, IndicationTargets& targets) {
    bool anyClosing = false;
    {
        std::lock_guard lock(block.mutex);
        for (std::size_t i = 0; i < targets.Size(); ++i) {
            --targets[i].callbacks;
            // Noted under the lock so that the usual case, with no close under way, skips a second
            // round of locking. A close that begins later already sees the lowered count.
            anyClosing = anyClosing || targets[i].state == OpenState::Closing;
        }
    }
    block.LeaveMiniport();
    if (anyClosing) {
        for (std::size_t i = 0; i < targets.Size(); ++i) {
            block.FinishCloseIfDone(&targets[i]);
        }
    }
}

}  // namespace

// Remembers the packet filter a protocol has set, which IndicateReceive uses to choose bindings.
// Only a successful set of that OID with at least a ULONG of data counts; anything else leaves the
// old filter.
void NotePacketFilter(MiniportBlock& block, OpenBlock* open, PNDIS_REQUEST request,
                      NDIS_STATUS status) {
    const auto& set = request->DATA.SET_INFORMATION;
    if (status != NDIS_STATUS_SUCCESS || request->RequestType != NdisRequestSetInformation ||
        set.Oid != OID_GEN_CURRENT_PACKET_FILTER || set.InformationBuffer == nullptr ||
        set.InformationBufferLength < sizeof(ULONG)) {
        return;
    }
    ULONG filter = 0;
    // Copied bytewise because the protocol's buffer need not be aligned for a ULONG.
    std::memcpy(&filter, set.InformationBuffer, sizeof(filter));
    std::lock_guard lock(block.mutex);
    if (std::shared_ptr<OpenBlock> keep = block.FindOpen(open)) {
        keep->packetFilter = filter;
    }
}

// Decides by the destination address in the first six header bytes. Promiscuous is tested first
// and accepts even a missing or short header; a filter of 0 accepts nothing.
bool PacketFilterAccepts(ULONG filter, const UCHAR* header, UINT headerSize,
                         const std::array<UCHAR, 6>& station) {
    if ((filter & NDIS_PACKET_TYPE_PROMISCUOUS) != 0) {
        return true;
    }
    if (header == nullptr || headerSize < station.size()) {
        return false;
    }
    // Must precede the group test below, since a first byte of 0xFF also has the group bit set and
    // broadcasts would count as multicast.
    if (std::all_of(header, header + 6, [](UCHAR b) { return b == 0xFF; })) {
        return (filter & NDIS_PACKET_TYPE_BROADCAST) != 0;
    }
    // The low bit of the first byte marks a group address: 0x01 has it, 0x02 does not and must
    // match the station address.
    if ((header[0] & 0x01) != 0) {
        // The binding's own multicast list is not kept: every group counts as one it joined.
        return (filter & (NDIS_PACKET_TYPE_MULTICAST | NDIS_PACKET_TYPE_ALL_MULTICAST)) != 0;
    }
    return (filter & NDIS_PACKET_TYPE_DIRECTED) != 0 &&
           std::equal(station.begin(), station.end(), header);
}

void MiniportBlock::IndicateReceive(NDIS_HANDLE receiveContext, const void* header, UINT headerSize,
                                    const void* lookahead, UINT lookaheadSize, UINT packetSize) {
    IndicationTargets targets;
    const auto* destination = static_cast<const UCHAR*>(header);
    const bool entered = BeginIndication(*this, targets, [&](const OpenBlock& open) {
        return PacketFilterAccepts(open.packetFilter, destination, headerSize, stationAddress);
    });
    if (!entered) {
        return;
    }
    {
        // This scope ends before EndIndication, which may run close handlers under a scope of
        // their own.
        HandlerScope scope(kernel);
        // Handlers take non-const buffers, as on Windows; they only read them.
        PVOID headerBuffer = const_cast<void*>(header);
        PVOID lookaheadBuffer = const_cast<void*>(lookahead);
        for (std::size_t i = 0; i < targets.Size(); ++i) {
            const OpenBlock& open = targets[i];
            if (RECEIVE_HANDLER handler = open.protocol->characteristics.ReceiveHandler) {
                handler(open.protocolContext, receiveContext, headerBuffer, headerSize,
                        lookaheadBuffer, lookaheadSize, packetSize);
            }
        }
        // A second pass, so receive-complete handlers start only after every chosen binding has
        // been given the frame.
        for (std::size_t i = 0; i < targets.Size(); ++i) {
            const OpenBlock& open = targets[i];
            if (RECEIVE_COMPLETE_HANDLER handler =
                    open.protocol->characteristics.ReceiveCompleteHandler) {
                handler(open.protocolContext);
            }
        }
    }
    EndIndication(*this, targets);
}

// Works like IndicateReceive, but the packet filter plays no part: each open binding is told, and
// the status-complete handlers follow in a second pass.
void MiniportBlock::IndicateStatus(NDIS_STATUS status, const void* buffer, UINT bufferSize) {
    IndicationTargets targets;
    if (!BeginIndication(*this, targets, [](const OpenBlock&) { return true; })) {
        return;
    }
    {
        HandlerScope scope(kernel);
        for (std::size_t i = 0; i < targets.Size(); ++i) {
            const OpenBlock& open = targets[i];
            if (STATUS_HANDLER handler = open.protocol->characteristics.StatusHandler) {
                handler(open.protocolContext, status, const_cast<void*>(buffer), bufferSize);
            }
        }
        for (std::size_t i = 0; i < targets.Size(); ++i) {
            const OpenBlock& open = targets[i];
            if (STATUS_COMPLETE_HANDLER handler =
                    open.protocol->characteristics.StatusCompleteHandler) {
                handler(open.protocolContext);
            }
        }
    }
    EndIndication(*this, targets);
}

}  // namespace ndis_detail
