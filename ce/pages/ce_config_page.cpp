#include "ce_config_page.h"

#include "ce_adapter_slot.h"
#include "ravlance_ids.h"
#include "uio_requests.h"
#include "win32/ndis_oids.h"

CCeConfigPage::CCeConfigPage() : CCePage(IDD_CONFIG_PAGE) {}

int CCeConfigPage::ReadAdapterSettings() {
    // Whether the adapter is associated: the BSSID query answers only then. The settings
    // themselves are read by the page once it shows them.
    BYTE bssid[6] = {};
    ULONG returned = 0;
    return UioQueryOid(UioHandle, CurrentCeSlot->deviceName, OID_802_11_BSSID, bssid, sizeof bssid,
                       &returned)
               ? 0
               : 1;
}

void CCeConfigPage::RefreshConfigPage() {}

void CCeConfigPage::ApplySettings() {
    ++appliesRun;
}
