/*
 * Copies frame bytes between flat memory and a packet's buffer chain, walking from Private.Head
 * and asking NdisQueryBuffer for each buffer's address and size.
 */
#include "ddk/miniport.h"

#include <algorithm>
#include <cstring>

#include "ddk/ndis_packet.h"

UINT CopyToPacket(PNDIS_PACKET packet, UINT offset, const void* source, UINT length) {
    const auto* from = static_cast<const BYTE*>(source);
    UINT copied = 0;
    for (PNDIS_BUFFER buffer = packet->Private.Head; buffer != nullptr && copied < length;
         buffer = buffer->Next) {
        PVOID address = nullptr;
        UINT size = 0;
        NdisQueryBuffer(buffer, &address, &size);
        // Skips whole buffers until the offset falls inside one: with buffers of 14 and 100 bytes
        // and offset 20, the first leaves 6, so copying starts at byte 6 of the second.
        if (offset >= size) {
            offset -= size;
            continue;
        }
        if (address == nullptr) {
            break;  // a buffer that cannot be mapped ends the copy
        }
        const UINT chunk = std::min(size - offset, length - copied);
        std::memcpy(static_cast<BYTE*>(address) + offset, from + copied, chunk);
        copied += chunk;
        offset = 0;
    }
    return copied;
}

UINT CopyFromPacket(PNDIS_PACKET packet, void* destination, UINT capacity) {
    auto* to = static_cast<BYTE*>(destination);
    UINT total = 0;
    for (PNDIS_BUFFER buffer = packet->Private.Head; buffer != nullptr; buffer = buffer->Next) {
        PVOID address = nullptr;
        UINT size = 0;
        NdisQueryBuffer(buffer, &address, &size);
        if (total < capacity && address != nullptr) {
            std::memcpy(to + total, address, std::min(size, capacity - total));
        }
        // Counts bytes that did not fit as well, so a result above `capacity` tells the caller the
        // copy was cut short.
        total += size;
    }
    return total;
}
