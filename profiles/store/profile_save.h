// Saving the settings in force as a profile: every accepted Apply of the Config page and every OK
// of its WEP key dialog stores the current slot's settings under the name of their SSID and makes
// that profile the adapter's default.
#pragma once

#include "adapter_slot.h"

// Stores CurrentSlot's DesiredSettings as the profile named after its SSID (replacing one of the
// exact same name, else taking the first free number) and makes it the default of the slot's
// adapter. An empty SSID saves nothing.
void SaveCurrentAsProfile();
// The same for a slot of one's own (ravctl's, which is no slot of the utility's table).
void SaveSlotAsProfile(AdapterSlot& slot);
