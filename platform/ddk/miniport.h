// The miniport side of our NDIS: not the Windows miniport interface, but a small C++ one that
// the simulated adapters' glue (and the tests' fake adapters) implement. NDIS calls a Miniport
// for what protocols ask; the miniport answers at once or pends and completes later through the
// MiniportPort it was given, from its own thread.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "ddk/ndis_protocol.h"

// One protocol's open of a miniport, as the miniport sees it: the NDIS binding handle. It names
// the open in every completion.
using MiniportOpen = NDIS_HANDLE;

class MiniportPort;

class Miniport {
  public:
    virtual ~Miniport() = default;

    // The NDIS device name protocols open it by, such as u"\\Device\\{GUID}".
    virtual std::u16string DeviceName() const = 0;
    virtual NDIS_MEDIUM Medium() const { return NdisMedium802_3; }
    // The adapter's own address, which NDIS's receive filter compares a frame's destination
    // with for bindings that asked for directed frames. Read once, when NDIS registers it.
    virtual std::array<UCHAR, 6> StationAddress() const { return {}; }

    // NDIS hands the miniport its port as it registers it, before any protocol binds. NDIS lets
    // go of the miniport when it is removed, so keeping the port makes no cycle.
    virtual void Initialize(std::shared_ptr<MiniportPort> port) = 0;

    // A protocol opens or closes a binding. NDIS_STATUS_PENDING: the miniport calls
    // CompleteOpen/CompleteClose later. A close may come while requests of the open are still
    // in flight; NDIS finishes it for the protocol once they have completed.
    virtual NDIS_STATUS Open(MiniportOpen /*open*/) { return NDIS_STATUS_SUCCESS; }
    virtual NDIS_STATUS Close(MiniportOpen /*open*/) { return NDIS_STATUS_SUCCESS; }

    // Query information, set information, query statistics (or another request type, which a
    // miniport normally refuses with NDIS_STATUS_NOT_SUPPORTED). The information buffer stays
    // valid until the request completes. PENDING: CompleteRequest later.
    virtual NDIS_STATUS Request(MiniportOpen open, PNDIS_REQUEST request) = 0;
    // Sends the frame in the packet's buffer chain (CopyFromPacket). PENDING: CompleteSend.
    virtual NDIS_STATUS Send(MiniportOpen open, PNDIS_PACKET packet) = 0;
    // Copies bytes of the frame indicated with `receiveContext`, from `byteOffset` after its
    // header, into the packet (CopyToPacket). PENDING: CompleteTransferData; the miniport keeps
    // the frame until then.
    virtual NDIS_STATUS TransferData(MiniportOpen open, NDIS_HANDLE receiveContext, UINT byteOffset,
                                     UINT bytesToTransfer, PNDIS_PACKET packet,
                                     PUINT bytesTransferred) = 0;

    // The adapter leaves. NDIS calls it once no NDIS call is inside the miniport; after it
    // returns the miniport touches none of the requests, packets and opens it was given (NDIS
    // fails what was still pending) and its further port calls are ignored.
    virtual void Halt() {}
    // The device power state NDIS sets on the adapter (D0 on, D3 off).
    virtual void SetPower(NET_DEVICE_POWER_STATE /*state*/) {}
};

// What NDIS offers a registered miniport. Calls made after the miniport was removed are
// ignored, so the port may outlive the registration; none of them ever blocks, and each runs
// the protocols' handlers at DISPATCH_LEVEL on the calling thread.
class MiniportPort {
  public:
    virtual ~MiniportPort() = default;

    virtual void CompleteOpen(MiniportOpen open, NDIS_STATUS status) = 0;
    virtual void CompleteClose(MiniportOpen open, NDIS_STATUS status) = 0;
    virtual void CompleteRequest(MiniportOpen open, PNDIS_REQUEST request, NDIS_STATUS status) = 0;
    virtual void CompleteSend(MiniportOpen open, PNDIS_PACKET packet, NDIS_STATUS status) = 0;
    virtual void CompleteTransferData(MiniportOpen open, PNDIS_PACKET packet, NDIS_STATUS status,
                                      UINT bytesTransferred) = 0;

    // A received frame: its header (14 bytes on 802.3), a look-ahead of the data after it (the
    // whole rest, or its first part when the adapter's look-ahead is shorter) and the size of
    // the data after the header. Every open binding whose packet filter accepts the frame's
    // destination sees it in its ReceiveHandler, then each of those in its
    // ReceiveCompleteHandler. The receive context is the miniport's name for the frame in
    // TransferData.
    virtual void IndicateReceive(NDIS_HANDLE receiveContext, const void* header, UINT headerSize,
                                 const void* lookahead, UINT lookaheadSize, UINT packetSize) = 0;
    // A status indication (NDIS_STATUS_MEDIA_CONNECT, ...) to every open binding, then each
    // one's StatusCompleteHandler.
    virtual void IndicateStatus(NDIS_STATUS status, const void* buffer, UINT bufferSize) = 0;
};

// Copies up to `length` bytes into the packet's buffer chain, starting `offset` bytes into it;
// returns how many fitted.
UINT CopyToPacket(PNDIS_PACKET packet, UINT offset, const void* source, UINT length);
// Copies the packet's frame (its whole buffer chain) into `destination`, at most `capacity`
// bytes; returns the frame's full length.
UINT CopyFromPacket(PNDIS_PACKET packet, void* destination, UINT capacity);
