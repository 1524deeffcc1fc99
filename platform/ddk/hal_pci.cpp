/*
 * Keeps each PCI function's configuration bytes by location under a lock and answers driver reads
 * from the current kernel's store, with separate answers for an empty slot and an offset past the
 * end.
 */
#include "ddk/hal_pci.h"

#include <algorithm>
#include <cstring>

void HalPciBus::Install(PciLocation location, const PciConfigSpace& space) {
    std::lock_guard lock(mutex);
    functions[location] = space;
}

std::optional<PciConfigSpace> HalPciBus::Read(PciLocation location) const {
    std::lock_guard lock(mutex);
    auto found = functions.find(location);
    if (found == functions.end()) {
        return std::nullopt;
    }
    // Returns a copy made under the lock, so a later Install can't change bytes a caller is still
    // reading.
    return found->second;
}

ULONG HalGetBusDataByOffset(BUS_DATA_TYPE busDataType, ULONG busNumber, ULONG slotNumber,
                            PVOID buffer, ULONG offset, ULONG length) {
    Kernel* kernel = CurrentKernel();
    if (kernel == nullptr || busDataType != PCIConfiguration || busNumber > 0xFF ||
        buffer == nullptr) {
        return 0;
    }
    PCI_SLOT_NUMBER slot;
    // Slot 0x43, for example, splits into device 3 and function 2.
    slot.AsULONG = slotNumber;
    const std::optional<PciConfigSpace> space = kernel->Component<HalPciBus>().Read(
        {busNumber, slot.bits.DeviceNumber, slot.bits.FunctionNumber});
    if (!space) {
        // An empty slot: what a configuration read of it gives is all ones.
        if (length >= 2) {
            std::memset(buffer, 0xFF, 2);
            return 2;
        }
        return 0;
    }
    if (offset >= kPciConfigSpaceBytes) {
        return 0;
    }
    // Offset 250 with length 16 copies 6 bytes; the check above keeps the subtraction from
    // wrapping.
    const ULONG count = std::min(length, kPciConfigSpaceBytes - offset);
    std::memcpy(buffer, space->data() + offset, count);
    return count;
}
