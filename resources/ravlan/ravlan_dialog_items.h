// What the dialog tables of ravlan_dialogs.cpp and ravlan_profile_dialogs.cpp build their items
// with: the programs' shared item helpers.
#pragma once

#include "resources/dialog_items.h"

namespace ravlan_resources {
using namespace dialog_items;
}  // namespace ravlan_resources
