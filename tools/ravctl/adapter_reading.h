// ravctl's own slot for the chosen adapter: opened as Ravlan's slots are, filled by the same poll
// cycle, and read by the same computations as the pages. It is no slot of the utility's table,
// so ravctl and a Ravlan in the same process never share one.
#pragma once

#include <string>

#include "adapter_choice.h"
#include "adapter_slot.h"

namespace ravctl {

class AdapterReading {
  public:
    explicit AdapterReading(const ListedAdapter& adapter);
    ~AdapterReading();
    AdapterReading(const AdapterReading&) = delete;
    AdapterReading& operator=(const AdapterReading&) = delete;

    // Opens the adapter; false when the packet library refused (the adapter went away).
    bool Open();
    // What the slot knows from its opening and the Status page shows, which no poll cycle asks:
    // the operation mode (an access point has no BSSID to poll) and the rate index, then the
    // "DesiredSSID" parameter and the adapter's default profile, as the opening loads them.
    void TakeOpeningSettings();
    // One poll cycle, the poll thread's requests without its wait.
    void Poll();

    AdapterSlot& Slot() { return slot; }
    AdapterSlotState Copy() { return slot.Copy(); }

  private:
    AdapterSlot slot;
};

}  // namespace ravctl
