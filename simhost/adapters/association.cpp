#include "adapters/association.h"

namespace {

constexpr ULONG ModeAdHoc = 0;
constexpr ULONG ModeInfrastructure = 1;
constexpr ULONG AuthOpen = 0;
constexpr ULONG AuthShared = 1;
constexpr ULONG AuthAutoSwitch = 2;
constexpr ULONG WepEnabled = 0;
constexpr ULONG WepDisabled = 1;

bool ModeFits(const NetworkConfig& network, ULONG mode) {
    if (mode == ModeInfrastructure) {
        return network.kind == NetworkKind::Infrastructure;
    }
    if (mode == ModeAdHoc) {
        return network.kind == NetworkKind::AdHoc;
    }
    return true;  // automatic joins either
}

}  // namespace

JoinResult JoinResultOf(const NetworkConfig& network, const JoinSettings& settings) {
    if (!ModeFits(network, settings.infrastructureMode) || settings.authMode > AuthAutoSwitch) {
        return JoinResult::Refused;
    }
    if (!network.privacy) {
        // An open network takes neither encrypted frames nor shared-key authentication.
        bool open = settings.wepStatus == WepDisabled && settings.authMode != AuthShared;
        return open ? JoinResult::Joins : JoinResult::Refused;
    }
    if (settings.wepStatus != WepEnabled || settings.transmitKey.empty()) {
        return JoinResult::Refused;
    }
    bool keyFits = settings.transmitKey == network.wepKey;
    bool sharedOnly = network.authentication == NetworkAuthentication::Shared;
    switch (settings.authMode) {
        case AuthShared:
            // The challenge comes back wrongly encrypted: authentication fails.
            return keyFits ? JoinResult::Joins : JoinResult::Refused;
        case AuthAutoSwitch:
            // Shared key first; after a failed attempt the fall-back to open system, unless the
            // access point takes shared key only.
            if (keyFits) {
                return JoinResult::Joins;
            }
            return sharedOnly ? JoinResult::Refused : JoinResult::JoinsWrongKey;
        case AuthOpen:
            // Open authentication never looks at the key: a wrong one associates, and every
            // data frame fails afterwards.
            if (sharedOnly) {
                return JoinResult::Refused;
            }
            return keyFits ? JoinResult::Joins : JoinResult::JoinsWrongKey;
        default:
            return JoinResult::Refused;
    }
}

bool SsidMatches(const std::vector<BYTE>& desired, const NetworkConfig& network) {
    return desired.empty() || desired == network.ssid;
}
