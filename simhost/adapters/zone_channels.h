// Which channel-table positions an adapter may use: the rules of its regulatory zone, cut to
// the bands of its model. This is the answer of the channel availability OID (56 bytes by
// position, 1 = usable).
#pragma once

#include <array>

#include "adapters/adapter_model.h"
#include "channel_table.h"

using ChannelAvailability = std::array<BYTE, ChannelCount>;

// A zone code is one byte; the zone table names 0 to 116, and the adapter keeps the FCC rules for
// the codes it has no rules of its own for (the reserved ones and those above the table).
bool IsValidZone(ULONG zone);

ChannelAvailability AvailableChannels(ULONG zone, const ModelTraits& traits);
