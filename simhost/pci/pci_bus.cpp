/*
 * Builds configuration headers from a scenario's functions and answers port reads from them.
 * InstallPciBus passes each function through PciConfigSpaceOf and hands the result to the kernel's
 * HalPciBus. A data-port read looks the space up there, so a function has to be installed before a
 * read can find it. The ports' own state is the address register, guarded by the mutex, and a data
 * read uses the address written last.
 */
#include "pci_bus.h"

#include "scenario_pci.h"
#include "win32/le.h"

PciConfigSpace PciConfigSpaceOf(const ScenarioPciFunction& f) {
    PciConfigSpace space{};
    const bool bridge = f.classCode == 0x06 && f.subClass == 0x04;
    le::Store<USHORT>(space.data() + 0x00, static_cast<USHORT>(f.vendorId));
    le::Store<USHORT>(space.data() + 0x02, static_cast<USHORT>(f.deviceId));
    le::Store<USHORT>(space.data() + 0x04, 0x0007);  // I/O, memory and bus master enabled
    le::Store<USHORT>(space.data() + 0x06, 0x0290);  // capabilities list, fast back-to-back
    space[0x08] = static_cast<BYTE>(f.revision);
    space[0x0A] = static_cast<BYTE>(f.subClass);
    space[0x0B] = static_cast<BYTE>(f.classCode);
    space[0x0C] = 0x08;  // cache line, in 32-bit words
    space[0x0D] = 0x40;  // latency timer
    space[0x0E] = bridge ? 0x01 : 0x00;
    if (bridge) {
        space[0x18] = static_cast<BYTE>(f.bus);
        space[0x19] = static_cast<BYTE>(f.secondaryBus);
        space[0x1A] = static_cast<BYTE>(f.secondaryBus);  // nothing further behind it
    } else {
        le::Store<USHORT>(space.data() + 0x2C, static_cast<USHORT>(f.subsystemVendorId));
        le::Store<USHORT>(space.data() + 0x2E, static_cast<USHORT>(f.subsystemId));
        space[0x3C] = static_cast<BYTE>(5 + f.device % 8);  // interrupt line
        space[0x3D] = 0x01;                                 // INTA#
    }
    return space;
}

void InstallPciBus(Kernel& kernel, const Scenario& scenario) {
    HalPciBus& bus = kernel.Component<HalPciBus>();
    for (const ScenarioPciFunction& function : ScenarioPciBus(scenario)) {
        bus.Install({function.bus, function.device, function.function}, PciConfigSpaceOf(function));
    }
}

ULONG PciConfigPorts::Read(ULONG port) {
    std::lock_guard lock(mutex);
    if (port == kPciConfigAddressPort) {
        return address;
    }
    // Bit 31 enables the access, so the initial address of 0 reads as all ones.
    if (port != kPciConfigDataPort || (address & 0x80000000u) == 0) {
        return 0xFFFFFFFFu;
    }
    // Address 0x80010A10 means bus 1, device 1, function 2, register 0x10.
    const PciLocation location{(address >> 16) & 0xFF, (address >> 11) & 0x1F, (address >> 8) & 7};
    const std::optional<PciConfigSpace> space = kernel.Component<HalPciBus>().Read(location);
    if (!space) {
        return 0xFFFFFFFFu;  // no function answers: the bus floats high
    }
    // Masking aligns the register to four bytes, so the last load, at 0xFC, ends exactly at byte
    // 256.
    return le::Load<ULONG>(space->data() + (address & 0xFC));
}

void PciConfigPorts::Write(ULONG port, ULONG value) {
    std::lock_guard lock(mutex);
    if (port == kPciConfigAddressPort) {
        address = value;
    }
}
