// The NDIS 5.0 types a protocol driver is written against: media, strings, spin locks, memory
// addresses and the Plug and Play event record. Values are the published ones.
#pragma once

#include "ddk/ke_spinlock.h"
#include "ddk/rtl_string.h"
#include "win32/ndis_request.h"
#include "win32/ntstatus.h"
#include "win32/types.h"

using PNDIS_STATUS = NDIS_STATUS*;
using PNDIS_HANDLE = NDIS_HANDLE*;
using PUINT = UINT*;
using NDIS_STRING = UNICODE_STRING;
using PNDIS_STRING = NDIS_STRING*;
using PLARGE_INTEGER = LARGE_INTEGER*;
using PHYSICAL_ADDRESS = LARGE_INTEGER;
using NDIS_PHYSICAL_ADDRESS = PHYSICAL_ADDRESS;

// Signed, so that a driver may keep -1 for "no medium yet".
enum NDIS_MEDIUM : INT {
    NdisMedium802_3 = 0,
    NdisMedium802_5 = 1,
    NdisMediumFddi = 2,
    NdisMediumWan = 3,
    NdisMediumLocalTalk = 4,
    NdisMediumDix = 5,
    NdisMediumArcnetRaw = 6,
    NdisMediumArcnet878_2 = 7,
    NdisMediumAtm = 8,
    NdisMediumWirelessWan = 9,
    NdisMediumIrda = 10,
};
using PNDIS_MEDIUM = NDIS_MEDIUM*;

// The packet filter a protocol sets on its binding (OID_GEN_CURRENT_PACKET_FILTER): which
// received frames NDIS indicates to it. 0 indicates none.
inline constexpr ULONG NDIS_PACKET_TYPE_DIRECTED = 0x00000001;
inline constexpr ULONG NDIS_PACKET_TYPE_MULTICAST = 0x00000002;
inline constexpr ULONG NDIS_PACKET_TYPE_ALL_MULTICAST = 0x00000004;
inline constexpr ULONG NDIS_PACKET_TYPE_BROADCAST = 0x00000008;
inline constexpr ULONG NDIS_PACKET_TYPE_PROMISCUOUS = 0x00000020;

// NdisAllocateMemory's flags; 0 is plain non-paged memory.
inline constexpr UINT NDIS_MEMORY_CONTIGUOUS = 0x00000001;
inline constexpr UINT NDIS_MEMORY_NONCACHED = 0x00000002;

struct NDIS_SPIN_LOCK {
    KSPIN_LOCK SpinLock;
    KIRQL OldIrql;
};
using PNDIS_SPIN_LOCK = NDIS_SPIN_LOCK*;

// Plug and Play and power events delivered to a protocol's PnPEventHandler.
enum NET_PNP_EVENT_CODE : INT {
    NetEventSetPower = 0,
    NetEventQueryPower = 1,
    NetEventQueryRemoveDevice = 2,
    NetEventCancelRemoveDevice = 3,
    NetEventReconfigure = 4,
    NetEventBindList = 5,
    NetEventBindsComplete = 6,
    NetEventPnPCapabilities = 7,
    NetEventMaximum = 8,
};

// The buffer of NetEventSetPower and NetEventQueryPower holds one of these.
enum NET_DEVICE_POWER_STATE : INT {
    NetDeviceStateUnspecified = 0,
    NetDeviceStateD0 = 1,
    NetDeviceStateD1 = 2,
    NetDeviceStateD2 = 3,
    NetDeviceStateD3 = 4,
    NetDeviceStateMaximum = 5,
};
using PNET_DEVICE_POWER_STATE = NET_DEVICE_POWER_STATE*;

struct NET_PNP_EVENT {
    NET_PNP_EVENT_CODE NetEvent;
    PVOID Buffer;
    ULONG BufferLength;
    ULONG_PTR NdisReserved[4];
    ULONG_PTR TransportReserved[4];
    ULONG_PTR TdiReserved[4];
    ULONG_PTR TdiClientReserved[4];
};
using PNET_PNP_EVENT = NET_PNP_EVENT*;
