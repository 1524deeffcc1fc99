// The hardware abstraction layer's view of the PCI bus: HalGetBusDataByOffset as drivers call it,
// over the configuration space the simulated computer installs in its kernel. The computer puts
// the functions of its scenario here (simhost/pci); the kernel's drivers read them (NTSIM), and
// the port I/O of the 9x family reads the same store, so both ways see one bus.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>

#include "ddk/kernel.h"
#include "win32/types.h"

enum BUS_DATA_TYPE { PCIConfiguration = 4 };

// Slot numbers as the HAL takes them: device in bits 0-4, function in bits 5-7.
union PCI_SLOT_NUMBER {
    struct {
        ULONG DeviceNumber : 5;
        ULONG FunctionNumber : 3;
        ULONG Reserved : 24;
    } bits;
    ULONG AsULONG;
};

inline constexpr ULONG kPciConfigSpaceBytes = 256;
using PciConfigSpace = std::array<BYTE, kPciConfigSpaceBytes>;

// One function's place: bus 0-255, device 0-31, function 0-7.
struct PciLocation {
    ULONG bus = 0;
    ULONG device = 0;
    ULONG function = 0;

    auto operator<=>(const PciLocation&) const = default;
};

// The kernel's PCI configuration space: the computer's functions by location.
class HalPciBus final : public KernelComponent {
  public:
    explicit HalPciBus(Kernel&) {}

    // Puts (or replaces) a function's configuration space.
    void Install(PciLocation location, const PciConfigSpace& space);
    // A function's configuration space; nothing where no function answers.
    std::optional<PciConfigSpace> Read(PciLocation location) const;

  private:
    mutable std::mutex mutex;
    std::map<PciLocation, PciConfigSpace> functions;
};

// Copies up to `length` bytes of the function's configuration space from `offset` into `buffer`
// and returns how many it copied: 0 when the bus has no such function, 2 for a slot without a
// function on a bus that exists (the vendor id then reads 0xFFFF), as the HAL answers. The
// current kernel's bus; 0 outside a kernel.
ULONG HalGetBusDataByOffset(BUS_DATA_TYPE busDataType, ULONG busNumber, ULONG slotNumber,
                            PVOID buffer, ULONG offset, ULONG length);
