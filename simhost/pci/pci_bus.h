// The simulated computer's PCI bus. Each scenario function gets a type 0 (or, for a bridge,
// type 1) configuration header as the hardware presents it; the kernel's HAL store holds them
// (ddk/hal_pci.h), so drivers and the port I/O below read the same bus.
#pragma once

#include <mutex>

#include "ddk/hal_pci.h"
#include "scenario.h"

// Configuration mechanism #1: the address written to 0xCF8, the data read at 0xCFC.
inline constexpr ULONG kPciConfigAddressPort = 0xCF8;
inline constexpr ULONG kPciConfigDataPort = 0xCFC;

PciConfigSpace PciConfigSpaceOf(const ScenarioPciFunction& function);
// Puts every function of the scenario's bus (ScenarioPciBus) into the kernel's store.
void InstallPciBus(Kernel& kernel, const Scenario& scenario);

// The two ports as the chipset answers them, in 32-bit accesses. One address register for the
// whole machine, as on the hardware: programs that interleave their accesses disturb each other
// there too. Configuration writes are not modelled (the space reads the same whatever is
// written), and a port outside the two reads all ones.
class PciConfigPorts {
  public:
    explicit PciConfigPorts(Kernel& kernel) : kernel(kernel) {}

    ULONG Read(ULONG port);
    void Write(ULONG port, ULONG value);

  private:
    Kernel& kernel;
    std::mutex mutex;
    ULONG address = 0;
};
