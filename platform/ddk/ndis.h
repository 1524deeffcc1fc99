// What an NDIS protocol driver includes: the NDIS 5.0 calls, types, packets and library calls.
#pragma once

#include "ddk/ndis_packet.h"
#include "ddk/ndis_protocol.h"
#include "ddk/ndis_support.h"
#include "ddk/ndis_types.h"
