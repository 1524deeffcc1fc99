#include "profile_rows.h"

#include "win32/le.h"

namespace {

// A damaged record's value beyond the known ones shows as unknown rather than as a neighbour's
// text or nothing.
const char* ModeText(BYTE mode) {
    static const char* const texts[] = {" AdHoc", " Infrastructure", " Unknown", " AP"};
    return mode < 4 ? texts[mode] : " Unknown";
}

const char* AuthenticationText(ULONG authMode) {
    return authMode == 0 ? " Open" : authMode == 1 ? " Shared" : " Unknown";
}

const char* EncryptionText(ULONG wepStatus) {
    return wepStatus == 0 ? " WEP Enabled" : wepStatus == 1 ? " WEP Disabled" : " Unknown";
}

}  // namespace

const ProfileRowTexts& ProfileHeaderTexts() {
    static const ProfileRowTexts header = {"Profile Name", "Default",          "    SSID    ",
                                           " OP Mode ",    " Authentication ", "  Encryption  "};
    return header;
}

ProfileRowTexts ProfileRowTextsOf(const ProfileRecord& record, const std::string& defaultName) {
    const BYTE* bytes = record.data();
    const std::string name = ProfileName(record);
    const ULONG ssidLength = le::Load<ULONG>(bytes + profile_offset::ssid);
    // A length beyond the 32-byte field shows no SSID rather than the bytes behind it.
    std::string ssid;
    if (ssidLength <= 32) {
        ssid.assign(reinterpret_cast<const char*>(bytes + profile_offset::ssid + 4), ssidLength);
    }
    return {name,
            name == defaultName ? "      O" : "  ",
            ssid,
            ModeText(bytes[profile_offset::mode]),
            AuthenticationText(le::Load<ULONG>(bytes + profile_offset::authMode)),
            EncryptionText(le::Load<ULONG>(bytes + profile_offset::wepStatus))};
}
