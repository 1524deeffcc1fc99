/*
 * Keeps one kernel's lists of protocols and miniports, and makes and ends the bindings between
 * them. A newly registered protocol is bound to the active miniports and a newly added miniport to
 * the registered protocols, both through BindProtocol; when either leaves, its bindings end
 * through Unbind. These operations hold pnpLock throughout, but take mutex or a block's own mutex
 * just to copy or change state, so driver handlers run with neither held. A bind or unbind handler
 * that pends is waited for through a context on the stack, which the matching NdisComplete call
 * signals.
 */
#include "ddk/ndis_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ddk/ke_irql.h"
#include "ddk/ndis_blocks.h"

using ndis_detail::MiniportBlock;
using ndis_detail::OpenBlock;
using ndis_detail::OpenState;
using ndis_detail::ProtocolBlock;

namespace {

WCHAR Upper(WCHAR c) {
    return RtlUpcaseUnicodeChar(c);
}

// The sizes must match before std::equal runs, as it reads b for as many units as a has. "Eth0"
// and "ETH0" are the same name.
bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](WCHAR x, WCHAR y) {
               return Upper(x) == Upper(y);
           });
}

// Lives on BindProtocol's stack; its address is the handle the protocol passes back to
// NdisCompleteBindAdapter, so it must not be used once BindProtocol has returned.
struct BindContext {
    ndis_detail::OneShot done;
    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
};

struct UnbindContext {
    ndis_detail::OneShot done;
    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
};

}  // namespace

namespace ndis_detail {

// Asks the protocol to give up one binding and waits until it has. A protocol that answers
// without closing (or has no unbind handler) loses the binding anyway: the adapter is gone or
// the protocol is leaving, and nothing may reach it through this binding again.
void Unbind(MiniportBlock& block, const std::shared_ptr<OpenBlock>& open) {
    UNBIND_HANDLER handler = open->protocol->characteristics.UnbindAdapterHandler;
    if (handler != nullptr) {
        UnbindContext context;
        NDIS_STATUS status = NDIS_STATUS_SUCCESS;
        handler(&status, open->protocolContext, &context);
        if (status == NDIS_STATUS_PENDING) {
            context.done.Wait();
        }
    }
    std::lock_guard lock(block.mutex);
    // A binding that is no longer Open, such as one its protocol is closing, is left alone.
    // Callers pass their own shared_ptr, not an element of block.opens, so the erase does not free
    // the block under them.
    if (open->state == OpenState::Open) {
        open->state = OpenState::Closed;
        std::erase(block.opens, open);
    }
}

// Returns a copy taken under the lock, so callers can run handlers without holding it and while
// Unbind shrinks block.opens. A null onlyOf takes the bindings of every protocol.
std::vector<std::shared_ptr<OpenBlock>> OpenBindings(MiniportBlock& block,
                                                     const ProtocolBlock* onlyOf) {
    std::lock_guard lock(block.mutex);
    std::vector<std::shared_ptr<OpenBlock>> result;
    for (const auto& open : block.opens) {
        if (open->state == OpenState::Open &&
            (onlyOf == nullptr || open->protocol.get() == onlyOf)) {
            result.push_back(open);
        }
    }
    return result;
}

}  // namespace ndis_detail

using ndis_detail::OpenBindings;
using ndis_detail::Unbind;

void NdisCompleteBindAdapter(NDIS_HANDLE BindAdapterContext, NDIS_STATUS Status,
                             NDIS_STATUS /*OpenStatus*/) {
    auto* context = static_cast<BindContext*>(BindAdapterContext);
    if (context == nullptr) {
        return;
    }
    context->status = Status;
    // Set comes last: it can wake BindProtocol, whose return destroys the context.
    context->done.Set();
}

void NdisCompleteUnbindAdapter(NDIS_HANDLE UnbindAdapterContext, NDIS_STATUS Status) {
    auto* context = static_cast<UnbindContext*>(UnbindAdapterContext);
    if (context == nullptr) {
        return;
    }
    context->status = Status;
    context->done.Set();
}

NdisSystem::NdisSystem(Kernel& kernel)
    : kernel(kernel), pnpLock(std::make_unique<ndis_detail::PnpLock>()) {}

NdisSystem::~NdisSystem() {
    for (const std::u16string& name : MiniportNames()) {
        RemoveMiniport(name);
    }
    std::lock_guard lock(freedMutex);
    if (reuseFreed) {
        ndis_detail::kernelsReusingMemory.fetch_sub(1);
    }
    for (auto& [length, block] : freedBlocks) {
        std::free(block);
    }
}

void NdisSystem::ReuseFreedMemory() {
    std::lock_guard lock(freedMutex);
    // A second call must not count this kernel again, since the destructor subtracts one.
    if (!reuseFreed) {
        reuseFreed = true;
        ndis_detail::kernelsReusingMemory.fetch_add(1);
    }
}

// Lengths must match exactly, and equal keys stay in insertion order: after two blocks of 64 bytes
// are kept, the first call for 64 returns the second block and the next call the first. The caller
// then owns them.
void* NdisSystem::TakeFreedBlock(UINT length) {
    std::lock_guard lock(freedMutex);
    auto [first, last] = freedBlocks.equal_range(length);
    if (first == last) {
        return nullptr;
    }
    --last;  // the newest of that length
    void* block = last->second;
    freedBlocks.erase(last);
    return block;
}

// On true the block belongs to freedBlocks until TakeFreedBlock hands it out or the destructor
// passes it to std::free, so it must come from the malloc family.
bool NdisSystem::KeepFreedBlock(void* block, UINT length) {
    std::lock_guard lock(freedMutex);
    if (!reuseFreed) {
        return false;
    }
    freedBlocks.emplace(length, block);
    return true;
}

// A failed exchange reloads pending, so the loop tests the current count again and does not take
// it below zero. With one failure left and two threads here, one gets true and the other sees 0
// and gets false.
bool NdisSystem::TakeAllocationFailure() {
    int pending = failAllocations.load();
    while (pending > 0) {
        if (failAllocations.compare_exchange_weak(pending, pending - 1)) {
            return true;
        }
    }
    return false;
}

NDIS_STATUS NdisSystem::RegisterProtocol(const NDIS_PROTOCOL_CHARACTERISTICS& characteristics,
                                         UINT length, NDIS_HANDLE* handle) {
    const UCHAR major = characteristics.MajorNdisVersion;
    const UCHAR minor = characteristics.MinorNdisVersion;
    if (major == 5 && minor == 0) {
        if (refuseNdis50) {
            return NDIS_STATUS_BAD_VERSION;
        }
        // A larger length is accepted, but a smaller one is refused because the copy below reads
        // the whole structure of that version.
        if (length < sizeof(NDIS50_PROTOCOL_CHARACTERISTICS)) {
            return NDIS_STATUS_BAD_CHARACTERISTICS;
        }
    } else if (major == 4 && minor == 0) {
        if (length < sizeof(NDIS40_PROTOCOL_CHARACTERISTICS)) {
            return NDIS_STATUS_BAD_CHARACTERISTICS;
        }
    } else {
        return NDIS_STATUS_BAD_VERSION;
    }

    auto protocol = std::make_shared<ProtocolBlock>();
    protocol->system = this;
    // Only what the driver's version defines is read; the rest of the 5.0 structure stays zero.
    const UINT copied = major == 5 ? static_cast<UINT>(sizeof(NDIS50_PROTOCOL_CHARACTERISTICS))
                                   : static_cast<UINT>(sizeof(NDIS40_PROTOCOL_CHARACTERISTICS));
    std::memcpy(static_cast<void*>(&protocol->characteristics), &characteristics, copied);
    const NDIS_STRING& name = characteristics.Name;
    if (name.Buffer != nullptr) {
        protocol->name.assign(name.Buffer, name.Length / sizeof(WCHAR));
    }
    // The copied Name still points at the driver's buffer, so it is redirected to the block's own
    // text, which lives as long as the block. With a null Buffer the name is empty and both
    // lengths are 0.
    protocol->characteristics.Name.Buffer = protocol->name.data();
    protocol->characteristics.Name.Length =
        static_cast<USHORT>(protocol->name.size() * sizeof(WCHAR));
    protocol->characteristics.Name.MaximumLength = protocol->characteristics.Name.Length;

    // Held from before the protocol is listed until its last bind ends. Otherwise an AddMiniport
    // in between could find the protocol in the list and bind it to an adapter that this call
    // binds as well.
    ndis_detail::PnpLockGuard pnp(*pnpLock);
    std::vector<std::shared_ptr<MiniportBlock>> present;
    {
        std::lock_guard lock(mutex);
        protocols.push_back(protocol);
        for (const auto& block : miniports) {
            if (block->state == MiniportBlock::State::Active) {
                present.push_back(block);
            }
        }
    }
    // The driver keeps the handle from here on; its bind handler checks it.
    *handle = protocol.get();
    for (const auto& block : present) {
        BindProtocol(protocol, *block);
    }
    return NDIS_STATUS_SUCCESS;
}

void NdisSystem::DeregisterProtocol(ProtocolBlock* protocol) {
    ndis_detail::PnpLockGuard pnp(*pnpLock);
    std::vector<std::shared_ptr<MiniportBlock>> present;
    std::shared_ptr<ProtocolBlock> keep;
    {
        std::lock_guard lock(mutex);
        auto it = std::find_if(protocols.begin(), protocols.end(),
                               [&](const auto& p) { return p.get() == protocol; });
        if (it == protocols.end()) {
            return;
        }
        // Keeps the block alive after the list lets go of it, as Unbind still reads the handler
        // from it.
        keep = *it;
        keep->deregistered = true;
        protocols.erase(it);
        present = miniports;
    }
    for (const auto& block : present) {
        for (const auto& open : OpenBindings(*block, protocol)) {
            Unbind(*block, open);
        }
    }
}

void NdisSystem::BindProtocol(const std::shared_ptr<ProtocolBlock>& protocol,
                              MiniportBlock& block) {
    BIND_HANDLER handler = protocol->characteristics.BindAdapterHandler;
    if (handler == nullptr) {
        return;
    }
    // Where the protocol's per-binding parameters would live; passed as Windows does.
    std::u16string path = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" +
                          protocol->name + u"\\Parameters\\Adapters\\" + block.name;
    // registryPath points into path, a local, so it is valid until this method returns; a protocol
    // that needs it later must copy it.
    UNICODE_STRING registryPath{static_cast<USHORT>(path.size() * sizeof(WCHAR)),
                                static_cast<USHORT>(path.size() * sizeof(WCHAR)), path.data()};
    UNICODE_STRING deviceName = block.nameString;
    BindContext context;
    NDIS_STATUS status = NDIS_STATUS_SUCCESS;
    KernelScope scope(kernel);
    handler(&status, &context, &deviceName, &registryPath, nullptr);
    if (status == NDIS_STATUS_PENDING) {
        // Returning earlier would destroy context and path while the protocol may still use them.
        context.done.Wait();
    }
}

std::shared_ptr<MiniportPort> NdisSystem::AddMiniport(std::shared_ptr<Miniport> miniport) {
    if (!miniport) {
        return nullptr;
    }
    auto block = std::make_shared<MiniportBlock>(*this, std::move(miniport));
    ndis_detail::PnpLockGuard pnp(*pnpLock);
    std::vector<std::shared_ptr<ProtocolBlock>> registered;
    {
        std::lock_guard lock(mutex);
        for (const auto& other : miniports) {
            if (SameName(other->name, block->name)) {
                return nullptr;
            }
        }
        miniports.push_back(block);
        registered = protocols;
    }
    // Initialize comes before the binds, so that bind handlers meet an adapter that is already set
    // up.
    block->miniport->Initialize(block);
    for (const auto& protocol : registered) {
        BindProtocol(protocol, *block);
    }
    return block;
}

// The order matters: mark the block Leaving, wait out the calls inside, halt, fail what is
// pending, unbind, then drop the block. Failing requests before Halt could complete one that the
// miniport completes too.
bool NdisSystem::RemoveMiniport(const std::u16string& deviceName) {
    ndis_detail::PnpLockGuard pnp(*pnpLock);
    std::shared_ptr<MiniportBlock> block = FindByName(deviceName);
    if (!block) {
        return false;
    }
    {
        // Under the block's lock, so no call slips into the miniport after we looked.
        std::lock_guard lock(block->mutex);
        block->state = MiniportBlock::State::Leaving;
    }
    block->busy.Wait();
    block->miniport->Halt();

    // The miniport will complete nothing more: fail what it had, as the adapter is gone. Each
    // binding is held open until its protocol has seen these completions.
    struct Failed {
        std::shared_ptr<OpenBlock> open;
        std::vector<PNDIS_REQUEST> requests;
        std::vector<PNDIS_PACKET> sends;
        std::vector<PNDIS_PACKET> transfers;
        bool opening = false;
    };
    std::vector<Failed> failed;
    {
        std::lock_guard lock(block->mutex);
        for (const auto& open : block->opens) {
            failed.push_back(
                Failed{open, std::exchange(open->requests, {}), std::exchange(open->sends, {}),
                       std::exchange(open->transfers, {}), open->state == OpenState::Opening});
            open->adapterClosed = true;
            ++open->callbacks;
        }
    }
    for (Failed& item : failed) {
        const NDIS_PROTOCOL_CHARACTERISTICS& handlers = item.open->protocol->characteristics;
        NDIS_HANDLE context = item.open->protocolContext;
        {
            ndis_detail::HandlerScope scope(kernel);
            for (PNDIS_REQUEST request : item.requests) {
                if (handlers.RequestCompleteHandler != nullptr) {
                    handlers.RequestCompleteHandler(context, request, NDIS_STATUS_ADAPTER_REMOVED);
                }
            }
            for (PNDIS_PACKET packet : item.sends) {
                if (handlers.SendCompleteHandler != nullptr) {
                    handlers.SendCompleteHandler(context, packet, NDIS_STATUS_ADAPTER_REMOVED);
                }
            }
            for (PNDIS_PACKET packet : item.transfers) {
                if (handlers.TransferDataCompleteHandler != nullptr) {
                    handlers.TransferDataCompleteHandler(context, packet,
                                                         NDIS_STATUS_ADAPTER_REMOVED, 0);
                }
            }
        }
        {
            std::lock_guard lock(block->mutex);
            // Dropped before the calls below, so that a close they finish no longer has this pass
            // to wait for.
            --item.open->callbacks;
        }
        if (item.opening) {
            ndis_detail::OpenFinished(*block, item.open.get(), NDIS_STATUS_ADAPTER_REMOVED);
        } else {
            // A close that waited for these (or for the halted adapter) can finish now.
            block->FinishCloseIfDone(item.open.get());
        }
    }

    {
        KernelScope scope(kernel);
        // Bindings already closing are not visited here; OpenBindings returns just those still
        // Open.
        for (const auto& open : OpenBindings(*block)) {
            Unbind(*block, open);
        }
    }
    {
        std::lock_guard lock(mutex);
        // Until now the block stayed listed: FindByName and MiniportNames still found it, while
        // FindMiniport turned it away for not being Active.
        std::erase(miniports, block);
    }
    // Declared outside the locked scope, so that if this is the last reference the miniport is
    // destroyed after block->mutex has been released.
    std::shared_ptr<Miniport> released;
    {
        std::lock_guard lock(block->mutex);
        block->state = MiniportBlock::State::Removed;
        block->opens.clear();
        released = std::move(block->miniport);
    }
    return true;
}

std::vector<std::u16string> NdisSystem::MiniportNames() const {
    std::lock_guard lock(mutex);
    std::vector<std::u16string> names;
    for (const auto& block : miniports) {
        names.push_back(block->name);
    }
    return names;
}

std::size_t NdisSystem::BindingCount(const std::u16string& deviceName) const {
    std::shared_ptr<MiniportBlock> block = FindByName(deviceName);
    return block ? OpenBindings(*block).size() : 0;
}

std::shared_ptr<MiniportBlock> NdisSystem::FindByName(const std::u16string& name) const {
    std::lock_guard lock(mutex);
    for (const auto& block : miniports) {
        if (SameName(block->name, name)) {
            return block;
        }
    }
    return nullptr;
}

// Unlike FindByName, returns just Active miniports, so a caller does not get one that is leaving.
// Length counts bytes: 8 means four characters.
std::shared_ptr<MiniportBlock> NdisSystem::FindMiniport(const UNICODE_STRING& name) {
    if (name.Buffer == nullptr) {
        return nullptr;
    }
    std::shared_ptr<MiniportBlock> block =
        FindByName(std::u16string(name.Buffer, name.Length / sizeof(WCHAR)));
    if (block && block->state != MiniportBlock::State::Active) {
        return nullptr;
    }
    return block;
}
