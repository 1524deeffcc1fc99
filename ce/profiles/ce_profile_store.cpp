#include "ce_profile_store.h"

#include <cstring>

#include "afxwin.h"

BOOL ReadAutoConnectFlag() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->GetProfileInt("PROFILE_MANAGER", "PROFILE_DEFAULT_USED", 0) != 0
               ? TRUE
               : FALSE;
}

void ReadDefaultProfileEntry(CeProfileEntry* entry) {
    std::memset(entry, 0, sizeof(*entry));
    entry->operationMode = 1;
    entry->encryptionStatus = 1;
    entry->authenticationMode = 0;
}

BOOL SaveAdapterProfile(int) {
    return TRUE;
}

BOOL LoadAdapterProfile(int) {
    return TRUE;
}
