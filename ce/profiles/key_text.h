// The WEP key texts of RavlanCE's profile store, kept protected by the platform's per-user data
// protection rather than in plain text. A key text stored in plain text (REG_SZ, by an earlier
// version) is still read as it is; a protected one that does not open for this user, or was
// changed, is refused rather than shown as garbage.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

// The bytes to store as REG_BINARY; false when the protection failed.
bool ProtectKeyText(const std::u16string& text, std::vector<BYTE>* stored);
// A stored value of `type`: REG_SZ is the plain text itself (up to its NUL); anything else must
// be a protected key text of this user.
bool ReadKeyText(DWORD type, const BYTE* data, DWORD size, std::u16string* text);
