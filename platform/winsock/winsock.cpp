/*
 * Start-ups are counted for the whole process in one atomic, while the last error is kept
 * separately for each thread. A start-up is counted only after the module probe and the version
 * check have passed, and each successful cleanup takes one off.
 */
#include "winsock/winsock.h"

#include <atomic>
#include <cstring>

#include "win32/module.h"

namespace {

std::atomic<int> startups{0};
thread_local int lastError = 0;

int Fail(int error) {
    lastError = error;
    return error;
}

}  // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    const BYTE major = static_cast<BYTE>(versionRequested & 0xFF);
    const BYTE minor = static_cast<BYTE>(versionRequested >> 8);
    if (data == nullptr) {
        return Fail(WSASYSNOTREADY);
    }
    const HMODULE module = LoadLibraryA("winsock.dll");
    if (module == nullptr) {
        return Fail(WSASYSNOTREADY);
    }
    FreeLibrary(module);
    std::memset(data, 0, sizeof(*data));
    // Filled in before the version check, so a refused caller can still read which version is on
    // offer.
    data->wVersion = MAKEWORD(1, 1);
    data->wHighVersion = MAKEWORD(1, 1);
    if (major < 1 || (major == 1 && minor < 1)) {
        return Fail(WSAVERNOTSUPPORTED);
    }
    std::strcpy(data->szDescription, "Winsock 1.1");
    std::strcpy(data->szSystemStatus, "Running");
    data->iMaxSockets = 100;
    data->iMaxUdpDg = 1472;
    ++startups;
    lastError = 0;
    return 0;
}

int WSACleanup() {
    int count = startups.load();
    // A failed exchange reloads count, so the zero test runs again and racing cleanups cannot push
    // the counter below zero.
    while (count > 0 && !startups.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0) {
        lastError = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    return 0;
}

int WSAGetLastError() {
    return lastError;
}
