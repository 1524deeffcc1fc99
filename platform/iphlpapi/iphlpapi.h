// The IP helper's adapter list (GetAdaptersInfo) over the simulated computer's IP configuration
// of each present adapter. Called twice as programs do: first for the size, then into a buffer
// of that size. The records are linked by real pointers into the caller's buffer.
#pragma once

#include "win32/types.h"

inline constexpr int MAX_ADAPTER_NAME_LENGTH = 256;
inline constexpr int MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
inline constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;
inline constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
inline constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
inline constexpr LONG ERROR_NO_DATA = 232;

struct IP_ADDRESS_STRING {
    char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
};

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    IP_ADDR_STRING* CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    LONG LeaseObtained;
    LONG LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;

// ERROR_SUCCESS with the list in `info`; ERROR_BUFFER_OVERFLOW with the size needed in `size`
// when the buffer is missing or short; ERROR_NO_DATA without adapters; ERROR_INVALID_PARAMETER
// for a null `size`; ERROR_NOT_SUPPORTED when the computer cannot be asked.
DWORD GetAdaptersInfo(PIP_ADAPTER_INFO info, ULONG* size);
