// IsKestrinNIC9X: the maker's wireless controllers on a 9x system, read directly through the PCI
// configuration mechanism (address to 0xCF8, data from 0xCFC).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestrin_ids.h"
#include "pci_ids.h"
#include "ravlanu.h"
#include "registry/registry.h"
#include "scan_list.h"
#include "win32/system_files.h"

namespace {

constexpr USHORT kConfigAddress = 0xCF8;
constexpr USHORT kConfigData = 0xCFC;
constexpr int kBuses = 256;
constexpr int kDevices = 32;

ULONG ReadConfig(ULONG bus, ULONG device, ULONG reg) {
    _outpd(kConfigAddress, 0x80000000u | bus << 16 | device << 11 | reg);
    return _inpd(kConfigData);
}

// Where each bus hangs: the device and function byte of the bridge that leads to it and the
// bus that bridge sits on. Filled as the scan meets bridges; the firmware numbers buses depth
// first, so a bridge is always met before the bus behind it.
struct BridgeTable {
    std::array<BYTE, kBuses> deviceFunction{};
    std::array<BYTE, kBuses> busAbove{};
};

// The bridges' bytes from the device's bus upward, until the bus above is 0. An empty table
// gives one "00"; a table that loops (it cannot on real hardware) stops after every bus.
std::string BridgeChain(const BridgeTable& table, ULONG bus) {
    std::string chain;
    char hex[3];
    ULONG current = bus;
    for (int step = 0; step < kBuses; ++step) {
        std::snprintf(hex, sizeof(hex), "%02X", table.deviceFunction[current]);
        chain += hex;
        current = table.busAbove[current];
        if (current == 0) {
            break;
        }
    }
    return chain;
}

}  // namespace

int Windows9xVersionClass() {
    HKEY key = nullptr;
    char text[128] = {};
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD size = sizeof(text) - 1;  // the stored text may lack its NUL
        DWORD type = 0;
        if (RegQueryValueExA(key, "VersionNumber", nullptr, &type, reinterpret_cast<BYTE*>(text),
                             &size) != ERROR_SUCCESS) {
            text[0] = '\0';
        }
        RegCloseKey(key);
    }
    // Major, minor and build separated by dots; a part that is missing reads as 0.
    ULONG parts[3] = {0, 0, 0};
    const char* cursor = text;
    for (ULONG& part : parts) {
        part = static_cast<ULONG>(std::strtoul(cursor, nullptr, 10));
        cursor = std::strchr(cursor, '.');
        if (cursor == nullptr) {
            break;
        }
        ++cursor;
    }
    const ULONG major = parts[0], minor = parts[1], build = parts[2];
    if (major != 4) {
        return 6;
    }
    if (minor < 10) {
        return build <= 1110 ? 1 : 2;
    }
    if (minor != 10) {
        return 5;
    }
    if (build <= 1998) {
        return 3;
    }
    return build <= 2400 ? 4 : 5;
}

LONG IsKestrinNIC9X(HWND, ULONG* count, char* buffer) {
    if (buffer != nullptr) {
        std::memset(buffer, 0, kScanBufferBytes);
    }
    const bool firstRelease = Windows9xVersionClass() <= 1;
    ScanList& list = LoadedScanList();
    BridgeTable bridges;
    for (ULONG bus = 0; bus < kBuses; ++bus) {
        for (ULONG device = 0; device < kDevices; ++device) {
            const ULONG identity = ReadConfig(bus, device, 0x00);
            if ((identity & 0xFFFF) == 0xFFFF) {
                continue;  // nothing in this slot
            }
            const ULONG classes = ReadConfig(bus, device, 0x08);
            const ULONG classCode = classes >> 24, subClass = (classes >> 16) & 0xFF;
            if (classCode == kPciClassBridge && subClass == kPciSubClassPciBridge) {
                const ULONG buses = ReadConfig(bus, device, 0x18);
                const ULONG secondary = (buses >> 8) & 0xFF;
                bridges.deviceFunction[secondary] = static_cast<BYTE>(device << 3);
                bridges.busAbove[secondary] = static_cast<BYTE>(buses & 0xFF);
            }
            if ((identity & 0xFFFF) != KestrinVendorId || classCode != kPciClassNetwork ||
                subClass != kPciSubClassOtherNetwork) {
                continue;
            }
            const ULONG subsystem = ReadConfig(bus, device, 0x2C);
            const ULONG revision = ReadConfig(bus, device, 0x08) & 0xFF;
            char entry[96];
            int length = std::snprintf(
                entry, sizeof(entry), "VEN_%.4X&DEV_%.4X&SUBSYS_%.8X&REV_%.2X",
                static_cast<unsigned>(identity & 0xFFFF), static_cast<unsigned>(identity >> 16),
                static_cast<unsigned>(subsystem), static_cast<unsigned>(revision));
            std::string text(entry, static_cast<size_t>(length));
            if (firstRelease || bus == 0) {
                // The first release names the bus; later ones reach bus 0 only this way.
                length = std::snprintf(entry, sizeof(entry), "BUS_%02X&DEV_%02X&FUNC_%02X ",
                                       static_cast<unsigned>(firstRelease ? bus : 0),
                                       static_cast<unsigned>(device), 0u);
                text.append(entry, static_cast<size_t>(length));
            } else {
                length = std::snprintf(entry, sizeof(entry), "%02X",
                                       static_cast<unsigned>((device << 3) & 0xFF));
                text.append(entry, static_cast<size_t>(length));
                text += BridgeChain(bridges, bus) + "00 ";
            }
            list.Append(text);
        }
    }
    return list.CopyOut(count, buffer) ? 1 : 0;
}
