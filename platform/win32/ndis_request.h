// NDIS_REQUEST as the kernel side hands it to a miniport: the request type and, for queries and
// sets, the OID with a real pointer to the information buffer (mapped into the kernel side by
// then). It lives in kernel-side memory only and never crosses a process, so its Windows size
// does not matter; the member order does, since code is written against the published names.
#pragma once

#include <cstddef>

#include "win32/types.h"

enum NDIS_REQUEST_TYPE : ULONG {
    NdisRequestQueryInformation = 0,
    NdisRequestSetInformation = 1,
    NdisRequestQueryStatistics = 2,
    NdisRequestOpen = 3,
    NdisRequestClose = 4,
    NdisRequestSend = 5,
    NdisRequestTransferData = 6,
    NdisRequestReset = 7,
    NdisRequestGeneric1 = 8,
    NdisRequestGeneric2 = 9,
    NdisRequestGeneric3 = 10,
    NdisRequestGeneric4 = 11,
};

struct NDIS_REQUEST {
    NDIS_REQUEST_TYPE RequestType;
    union {
        struct {
            NDIS_OID Oid;
            PVOID InformationBuffer;
            UINT InformationBufferLength;
            UINT BytesWritten;
            UINT BytesNeeded;
        } QUERY_INFORMATION;  // also used for NdisRequestQueryStatistics
        struct {
            NDIS_OID Oid;
            PVOID InformationBuffer;
            UINT InformationBufferLength;
            UINT BytesRead;
            UINT BytesNeeded;
        } SET_INFORMATION;
    } DATA;
};
using PNDIS_REQUEST = NDIS_REQUEST*;

static_assert(offsetof(NDIS_REQUEST, RequestType) < offsetof(NDIS_REQUEST, DATA));
// The two views share one layout, so a completion may read either (common initial sequence).
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.Oid) <
              offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.InformationBuffer));
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.InformationBuffer) <
              offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.InformationBufferLength));
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.InformationBufferLength) <
              offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.BytesWritten));
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.BytesWritten) <
              offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.BytesNeeded));
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.Oid) ==
              offsetof(NDIS_REQUEST, DATA.SET_INFORMATION.Oid));
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.InformationBuffer) ==
              offsetof(NDIS_REQUEST, DATA.SET_INFORMATION.InformationBuffer));
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.InformationBufferLength) ==
              offsetof(NDIS_REQUEST, DATA.SET_INFORMATION.InformationBufferLength));
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.BytesWritten) ==
              offsetof(NDIS_REQUEST, DATA.SET_INFORMATION.BytesRead));
static_assert(offsetof(NDIS_REQUEST, DATA.QUERY_INFORMATION.BytesNeeded) ==
              offsetof(NDIS_REQUEST, DATA.SET_INFORMATION.BytesNeeded));
