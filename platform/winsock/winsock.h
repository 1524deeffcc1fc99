// Winsock 1.1 start-up as the CE edition uses it: WSAStartup, WSACleanup and WSAGetLastError.
// The system's Winsock is the module "winsock.dll": without its file in the emulated drive the
// start-up fails with WSASYSNOTREADY, as on a device whose Winsock did not load. Sockets
// themselves are not offered; nothing of the suite opens one.
#pragma once

#include "win32/types.h"

inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int SOCKET_ERROR = -1;
inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

constexpr WORD MAKEWORD(BYTE low, BYTE high) {
    return static_cast<WORD>(low | (high << 8));
}

// 0, or the error (also WSAGetLastError's). Versions below 1.1 are refused; 1.1 is given for
// any later one asked for.
int WSAStartup(WORD versionRequested, LPWSADATA data);
// 0, or SOCKET_ERROR with WSANOTINITIALISED when no start-up is left to end.
int WSACleanup();
int WSAGetLastError();
