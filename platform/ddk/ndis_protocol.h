// NDIS 5.0 for connectionless protocol drivers: registration, bindings, requests, sends,
// receive indications and their handlers, with the published names and signatures.
//
// Where handlers run: bind, unbind and Plug and Play handlers at PASSIVE_LEVEL on the thread that
// added the adapter, registered or deregistered the protocol, or delivered the event; receive
// indications, status indications and every completion that a miniport pended at DISPATCH_LEVEL
// on the adapter's own thread. A call that completes at once returns its status and calls no
// completion handler.
#pragma once

#include "ddk/ndis_types.h"

struct NDIS_PACKET;
using PNDIS_PACKET = NDIS_PACKET*;

using OPEN_ADAPTER_COMPLETE_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext,
                                               NDIS_STATUS Status, NDIS_STATUS OpenErrorStatus);
using CLOSE_ADAPTER_COMPLETE_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext,
                                                NDIS_STATUS Status);
using SEND_COMPLETE_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext, PNDIS_PACKET Packet,
                                       NDIS_STATUS Status);
using TRANSFER_DATA_COMPLETE_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext,
                                                PNDIS_PACKET Packet, NDIS_STATUS Status,
                                                UINT BytesTransferred);
using RESET_COMPLETE_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext, NDIS_STATUS Status);
using REQUEST_COMPLETE_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext,
                                          PNDIS_REQUEST NdisRequest, NDIS_STATUS Status);
using RECEIVE_HANDLER = NDIS_STATUS (*)(NDIS_HANDLE ProtocolBindingContext,
                                        NDIS_HANDLE MacReceiveContext, PVOID HeaderBuffer,
                                        UINT HeaderBufferSize, PVOID LookAheadBuffer,
                                        UINT LookaheadBufferSize, UINT PacketSize);
using RECEIVE_COMPLETE_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext);
using STATUS_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext, NDIS_STATUS GeneralStatus,
                                PVOID StatusBuffer, UINT StatusBufferSize);
using STATUS_COMPLETE_HANDLER = void (*)(NDIS_HANDLE ProtocolBindingContext);
using RECEIVE_PACKET_HANDLER = INT (*)(NDIS_HANDLE ProtocolBindingContext, PNDIS_PACKET Packet);
using BIND_HANDLER = void (*)(PNDIS_STATUS Status, NDIS_HANDLE BindContext, PNDIS_STRING DeviceName,
                              PVOID SystemSpecific1, PVOID SystemSpecific2);
using UNBIND_HANDLER = void (*)(PNDIS_STATUS Status, NDIS_HANDLE ProtocolBindingContext,
                                NDIS_HANDLE UnbindContext);
using PNP_EVENT_HANDLER = NDIS_STATUS (*)(NDIS_HANDLE ProtocolBindingContext,
                                          PNET_PNP_EVENT NetPnPEvent);
using UNLOAD_PROTOCOL_HANDLER = void (*)();

// The NDIS 4.0 characteristics. The 5.0 structure begins with exactly these members, so the
// length passed to NdisRegisterProtocol tells which of the two a driver filled in.
struct NDIS40_PROTOCOL_CHARACTERISTICS {
    UCHAR MajorNdisVersion;
    UCHAR MinorNdisVersion;
    USHORT Filler;
    UINT Flags;
    OPEN_ADAPTER_COMPLETE_HANDLER OpenAdapterCompleteHandler;
    CLOSE_ADAPTER_COMPLETE_HANDLER CloseAdapterCompleteHandler;
    SEND_COMPLETE_HANDLER SendCompleteHandler;
    TRANSFER_DATA_COMPLETE_HANDLER TransferDataCompleteHandler;
    RESET_COMPLETE_HANDLER ResetCompleteHandler;
    REQUEST_COMPLETE_HANDLER RequestCompleteHandler;
    RECEIVE_HANDLER ReceiveHandler;
    RECEIVE_COMPLETE_HANDLER ReceiveCompleteHandler;
    STATUS_HANDLER StatusHandler;
    STATUS_COMPLETE_HANDLER StatusCompleteHandler;
    NDIS_STRING Name;
    RECEIVE_PACKET_HANDLER ReceivePacketHandler;
    BIND_HANDLER BindAdapterHandler;
    UNBIND_HANDLER UnbindAdapterHandler;
    PNP_EVENT_HANDLER PnPEventHandler;
    UNLOAD_PROTOCOL_HANDLER UnloadHandler;
};

// The connection-oriented handlers of 5.0 are kept as plain slots: our drivers are
// connectionless and NDIS here never calls them.
struct NDIS50_PROTOCOL_CHARACTERISTICS : NDIS40_PROTOCOL_CHARACTERISTICS {
    PVOID ReservedHandlers[4];
    PVOID CoSendCompleteHandler;
    PVOID CoStatusHandler;
    PVOID CoReceivePacketHandler;
    PVOID CoAfRegisterNotifyHandler;
};
using NDIS_PROTOCOL_CHARACTERISTICS = NDIS50_PROTOCOL_CHARACTERISTICS;
using PNDIS_PROTOCOL_CHARACTERISTICS = NDIS_PROTOCOL_CHARACTERISTICS*;
static_assert(sizeof(NDIS40_PROTOCOL_CHARACTERISTICS) < sizeof(NDIS50_PROTOCOL_CHARACTERISTICS));

// Registers a protocol. The length must fit the version the structure names (5.0 or 4.0):
// NDIS_STATUS_BAD_CHARACTERISTICS when it is too short, NDIS_STATUS_BAD_VERSION for any other
// version, and for 5.0 also when the kernel plays an NDIS that knows only 4.0. On success the
// handle and status are stored first and then the new protocol is bound to every adapter
// present, before this call returns (its BindAdapterHandler may run inside it).
void NdisRegisterProtocol(PNDIS_STATUS Status, PNDIS_HANDLE NdisProtocolHandle,
                          PNDIS_PROTOCOL_CHARACTERISTICS ProtocolCharacteristics,
                          UINT CharacteristicsLength);
// Unbinds every binding the protocol still has (its UnbindAdapterHandler, waited for), then
// forgets the protocol.
void NdisDeregisterProtocol(PNDIS_STATUS Status, NDIS_HANDLE NdisProtocolHandle);

// Opens a binding to the adapter with the given device name (compared without regard to case),
// choosing the first medium of the array that the adapter supports. May pend: the result then
// comes to OpenAdapterCompleteHandler. The binding handle and the selected index are stored
// before the adapter sees the open, so a completion racing with the return finds them set.
void NdisOpenAdapter(PNDIS_STATUS Status, PNDIS_STATUS OpenErrorStatus,
                     PNDIS_HANDLE NdisBindingHandle, PUINT SelectedMediumIndex,
                     PNDIS_MEDIUM MediumArray, UINT MediumArraySize, NDIS_HANDLE NdisProtocolHandle,
                     NDIS_HANDLE ProtocolBindingContext, PNDIS_STRING AdapterName, UINT OpenOptions,
                     PSTRING AddressingInformation);
// Closes a binding. Pends (CloseAdapterCompleteHandler) while the adapter pends the close,
// while requests, sends or transfers are still in flight on it, or while an indication is
// being delivered to it; no indication reaches the binding once this is called.
void NdisCloseAdapter(PNDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle);

// Finish a bind or unbind that the protocol's handler answered with NDIS_STATUS_PENDING.
void NdisCompleteBindAdapter(NDIS_HANDLE BindAdapterContext, NDIS_STATUS Status,
                             NDIS_STATUS OpenStatus);
void NdisCompleteUnbindAdapter(NDIS_HANDLE UnbindAdapterContext, NDIS_STATUS Status);
// Finish a Plug and Play event that the protocol's handler answered with NDIS_STATUS_PENDING.
void NdisCompletePnPEvent(NDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle,
                          PNET_PNP_EVENT NetPnPEvent);

// Query information, set information or query statistics. PENDING: RequestCompleteHandler.
// On a binding that is closing: NDIS_STATUS_CLOSING; whose adapter is leaving:
// NDIS_STATUS_ADAPTER_REMOVED.
void NdisRequest(PNDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle, PNDIS_REQUEST NdisRequest);
// PENDING: SendCompleteHandler. Failures as for NdisRequest.
void NdisSend(PNDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle, PNDIS_PACKET Packet);
// Copies BytesToTransfer bytes of the indicated frame, from ByteOffset counted after its header,
// into the packet's buffers. PENDING: TransferDataCompleteHandler. Call it from the receive
// handler, with the receive context it was given.
void NdisTransferData(PNDIS_STATUS Status, NDIS_HANDLE NdisBindingHandle,
                      NDIS_HANDLE MacReceiveContext, UINT ByteOffset, UINT BytesToTransfer,
                      PNDIS_PACKET Packet, PUINT BytesTransferred);
