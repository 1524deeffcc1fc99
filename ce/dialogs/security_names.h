// The names the CE network dialogs ("Add New...", "WEP Config..." and the profile add dialog)
// fill their encryption and authentication lists with. A list position is the value stored:
// encryption status 0 WEP, 1 none; authentication mode 0 open, 1 shared key, 2 automatic.
#pragma once

#include <array>

inline constexpr std::array<const char*, 2> CeEncryptionNames{"WEP", "None"};

// The authentication names of encryption row `encryption` (both rows name the same three).
inline constexpr std::array<const char*, 3> CeAuthenticationNames(int /*encryption*/) {
    return {"Open System", "Shared Key", "Auto"};
}
