// The OIDs a simulated adapter answers, by family, and the list it reports as supported.
#pragma once

#include <vector>

#include "adapters/adapter_model.h"

enum class OidClass { General, Counter, Wireless, Private, Unknown };

OidClass OidClassOf(NDIS_OID oid);

// OID_GEN_SUPPORTED_LIST of the model.
std::vector<NDIS_OID> SupportedOids(const ModelTraits& traits);
