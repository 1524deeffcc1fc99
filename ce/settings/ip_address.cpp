/*
 * Finds an adapter in the IP helper's list and copies its settings as wide strings. The display
 * functions return a pointer into the caller's structure or to a constant, so the structure must
 * outlive the text.
 */
#include "ip_address.h"

#include <cstring>
#include <vector>

#include "iphlpapi/iphlpapi.h"

namespace {

const WCHAR kNoAddress[] = u"0.0.0.0";

template <size_t N>
void Widen(WCHAR (&to)[N], const char* from) {
    size_t i = 0;
    for (; i + 1 < N && from[i] != 0; ++i) {
        to[i] = static_cast<unsigned char>(from[i]);
    }
    to[i] = 0;
}

bool SameWidened(const char* narrow, LPCWSTR wide) {
    size_t i = 0;
    for (; narrow[i] != 0 && wide[i] != 0; ++i) {
        if (static_cast<unsigned char>(narrow[i]) != wide[i]) {
            return false;
        }
    }
    return narrow[i] == 0 && wide[i] == 0;
}

}  // namespace

BOOL LookUpIpAddress(LPCWSTR deviceName, CeIpAddress* ip) {
    if (deviceName == nullptr || ip == nullptr) {
        return FALSE;
    }
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != static_cast<DWORD>(ERROR_BUFFER_OVERFLOW)) {
        return FALSE;
    }
    // Whole elements keep the structures aligned, and the extra one makes up for the division
    // rounding down.
    std::vector<IP_ADAPTER_INFO> buffer(size / sizeof(IP_ADAPTER_INFO) + 1);
    if (GetAdaptersInfo(buffer.data(), &size) != 0) {
        return FALSE;
    }
    for (const IP_ADAPTER_INFO* info = buffer.data(); info != nullptr; info = info->Next) {
        if (!SameWidened(info->AdapterName, deviceName)) {
            continue;
        }
        ip->dhcpEnabled = info->DhcpEnabled != 0 ? TRUE : FALSE;
        Widen(ip->address, info->IpAddressList.IpAddress.String);
        Widen(ip->mask, info->IpAddressList.IpMask.String);
        Widen(ip->gateway, info->GatewayList.IpAddress.String);
        // An adapter without an address still counts as found; this flag is what makes the page
        // show zeros.
        ip->hasAddress = std::strcmp(info->IpAddressList.IpAddress.String, "0.0.0.0") != 0;
        return TRUE;
    }
    return FALSE;
}

const WCHAR* ShownIpAddress(BOOL winsockReady, const CeIpAddress& ip) {
    return winsockReady && ip.hasAddress ? ip.address : kNoAddress;
}

const WCHAR* ShownSubnetMask(BOOL winsockReady, const CeIpAddress& ip) {
    return winsockReady && ip.hasAddress ? ip.mask : kNoAddress;
}
