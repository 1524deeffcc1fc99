// The maker's private OIDs, answered by the adapter's own miniport driver.
#pragma once

#include "win32/types.h"

// Reads bytes of the adapter's item space; the payload is {7, start, count lo, count hi, 0...}
// and the answer starts at payload byte 4. Items 23 and 24 hold the radio-switch indicators.
inline constexpr NDIS_OID OID_KS_PRIVATE_READ = 0xFF110607;
inline constexpr NDIS_OID OID_KS_DRIVER_BUILD = 0xFF110613;
inline constexpr NDIS_OID OID_KS_ADAPTER_ID = 0xFF110614;
inline constexpr NDIS_OID OID_KS_CHANNEL = 0xFF110620;  // 1-based channel-table position
inline constexpr NDIS_OID OID_KS_RATE_INDEX = 0xFF110621;
inline constexpr NDIS_OID OID_KS_CLEAR_STATISTICS = 0xFF110623;
inline constexpr NDIS_OID OID_KS_TX_RETRY_TIMEOUTS = 0xFF110624;
inline constexpr NDIS_OID OID_KS_TX_TIMEOUTS = 0xFF110625;
inline constexpr NDIS_OID OID_KS_LINK_QUALITY = 0xFF110628;
inline constexpr NDIS_OID OID_KS_RADIO_OFF = 0xFF110629;  // 1 off, 0 on
inline constexpr NDIS_OID OID_KS_OPERATION_MODE = 0xFF110631;  // 3: access point
inline constexpr NDIS_OID OID_KS_ZONE = 0xFF110633;
inline constexpr NDIS_OID OID_KS_CHANNEL_AVAILABILITY = 0xFF110634;  // 56 bytes

inline constexpr BYTE KsPrivateReadOperation = 7;
inline constexpr BYTE KsRadioSwitchItemAX10 = 23;
inline constexpr BYTE KsRadioSwitchItemAX20 = 24;
inline constexpr ULONG KsOperationModeAccessPoint = 3;
inline constexpr ULONG KsRateIndexAuto = 12;
inline constexpr ULONG KsRateIndexAuto11b = 4;
