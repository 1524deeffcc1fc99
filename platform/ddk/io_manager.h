// The I/O manager of one kernel: its drivers, devices and symbolic links.
#pragma once

class Kernel;

class IoManager {
  public:
    explicit IoManager(Kernel& kernel) : kernel(kernel) {}
    IoManager(const IoManager&) = delete;
    IoManager& operator=(const IoManager&) = delete;

    Kernel& OwningKernel() { return kernel; }
    void UnloadAllDrivers() {}

  private:
    Kernel& kernel;
};
