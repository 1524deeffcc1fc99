// Which channel-table positions an adapter may use: the rules of its regulatory zone, cut to
// the bands of its model. This is the answer of the channel availability OID (56 bytes by
// position, 1 = usable).
#pragma once

#include <array>

#include "adapters/adapter_model.h"
#include "channel_table.h"

using ChannelAvailability = std::array<BYTE, ChannelCount>;

// Zone codes 0 to 116 (the zone table's codes); anything else is no zone.
inline constexpr ULONG ZoneCodeCount = 117;
bool IsValidZone(ULONG zone);

ChannelAvailability AvailableChannels(ULONG zone, const ModelTraits& traits);
