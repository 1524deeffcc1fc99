// The zero-configuration client API's records and values as the suite uses them.
//
// Desktop: the suite reads a 100-byte interface entry filled by the client library. Its first
// member is the address of the interface's GUID as a wide string, its control flags sit at byte
// 32 in the earlier layout (XP SP1, Server 2003 without a service pack) and at byte 36 in the
// later one (XP SP2 and SP3, Server 2003 SP1 and SP2), where the capabilities took byte 32.
// Addresses in the entry are 32-bit user addresses: the client library puts the strings in the
// caller's I/O window, which is mapped low, so they are real pointers in the caller.
//
// CE: the suite uses the members by name (INTF_ENTRY's wszGuid, wszDescr, dwCtlFlags).
#pragma once

#include <array>
#include <cstring>

#include "win32/types.h"

// Control flags of an interface; INTFCTL_ENABLED set: the service manages the interface.
inline constexpr DWORD INTFCTL_ENABLED = 0x00008000;
inline constexpr DWORD INTFCTL_OIDSSUPP = 0x00002000;  // the adapter answers the 802.11 OIDs

// In-flags of WZCQueryInterface and WZCSetInterface: which fields to read or apply.
inline constexpr DWORD INTF_ENABLED = 0x00008000;
inline constexpr DWORD INTF_ALL = 0xFFFFFFFF;

// The interface capabilities the service reports (WEP at 40 and 104 bits, and 802.1X).
inline constexpr DWORD kIntfCapabilities = 0x00000007;

inline constexpr size_t kIntfEntrySize = 100;

enum class IntfEntryLayout { FlagsAt32, FlagsAt36 };

// Which entry the running system's client library fills: the desktop's 100-byte entry in one of
// its two layouts, or CE's INTF_ENTRY. simhost tells the client library with each answer.
enum class WzcForm : DWORD { FlagsAt32 = 0, FlagsAt36 = 1, Ce = 2 };

// The fields of the desktop entry that this system fills.
struct IntfEntryFields {
    ULONG guidAddress = 0;
    ULONG descrAddress = 0;
    DWORD ctlFlags = 0;
    DWORD capabilities = 0;
};

inline constexpr size_t IntfEntryFlagsOffset(IntfEntryLayout layout) {
    return layout == IntfEntryLayout::FlagsAt32 ? 32 : 36;
}
inline constexpr size_t IntfEntryCapabilitiesOffset(IntfEntryLayout layout) {
    return layout == IntfEntryLayout::FlagsAt32 ? 36 : 32;
}

inline std::array<BYTE, kIntfEntrySize> EncodeIntfEntry(IntfEntryLayout layout,
                                                        const IntfEntryFields& fields) {
    std::array<BYTE, kIntfEntrySize> entry{};
    std::memcpy(entry.data() + 0, &fields.guidAddress, 4);
    std::memcpy(entry.data() + 4, &fields.descrAddress, 4);
    std::memcpy(entry.data() + IntfEntryFlagsOffset(layout), &fields.ctlFlags, 4);
    std::memcpy(entry.data() + IntfEntryCapabilitiesOffset(layout), &fields.capabilities, 4);
    return entry;
}

inline IntfEntryFields DecodeIntfEntry(IntfEntryLayout layout, const BYTE* entry) {
    IntfEntryFields fields;
    std::memcpy(&fields.guidAddress, entry + 0, 4);
    std::memcpy(&fields.descrAddress, entry + 4, 4);
    std::memcpy(&fields.ctlFlags, entry + IntfEntryFlagsOffset(layout), 4);
    std::memcpy(&fields.capabilities, entry + IntfEntryCapabilitiesOffset(layout), 4);
    return fields;
}

// The key table WZCEnumInterfaces fills, in both forms of the API.
struct INTF_KEY_ENTRY {
    LPWSTR wszGuid;
};

struct INTFS_KEY_TABLE {
    DWORD dwNumIntfs;
    INTF_KEY_ENTRY* pIntfs;
};

// The CE form of the interface entry, used by member names.
struct INTF_ENTRY {
    LPWSTR wszGuid;
    LPWSTR wszDescr;
    ULONG ulMediaState;
    ULONG ulMediaType;
    ULONG ulPhysicalMediaType;
    INT nInfraMode;
    INT nAuthMode;
    INT nWepStatus;
    DWORD dwCtlFlags;
    DWORD dwCapabilities;
};
