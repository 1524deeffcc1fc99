/*
 * Maps an adapter identifier to fixed text: both lookups share the two model strings and differ
 * only in their fallback, and the returned literals must not be freed.
 */
#include "ce_adapter_names.h"

#include "kestrin_ids.h"

namespace {

constexpr const char* kAx20 = "Kestrin AX20 USB Wireless LAN Adapter";
constexpr const char* kAx10 = "Kestrin AX10 PCI Wireless LAN Adapter";

}  // namespace

const char* DeviceListText(ULONG adapterId) {
    if (adapterId == AdapterIdAX20) {
        return kAx20;
    }
    return adapterId == AdapterIdAX10 ? kAx10 : "Unknow";
}

const char* DeviceDescriptionText(ULONG adapterId) {
    if (adapterId == AdapterIdAX20) {
        return kAx20;
    }
    return adapterId == AdapterIdAX10 ? kAx10 : "Unknow Device";
}
