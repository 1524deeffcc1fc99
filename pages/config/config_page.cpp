#include "config_page.h"

#include "adapter_slot.h"
#include "ravlan_ids.h"

IMPLEMENT_DYNAMIC(CConfigPage, CPageDialog)

BEGIN_MESSAGE_MAP(CConfigPage, CPageDialog)
END_MESSAGE_MAP()

CConfigPage::CConfigPage() : CPageDialog(IDD) {}

void CConfigPage::ReloadFromSlot() {}

void CConfigPage::TakeDesiredModeAndApply() {}

void CConfigPage::PutSsidText(const std::string&) {}

void CConfigPage::ShowWepDialogOnNextApply() {}

void CConfigPage::SetWzcAvailable(BOOL available) {
    wzcAvailable.store(available ? TRUE : FALSE);
    // Without the service the wish cannot be carried out: it is dropped, not kept for later.
    if (!available) {
        if (AdapterSlot* slot = CurrentSlot.load()) {
            SlotLock lock(*slot);
            slot->state.zeroConfigWanted = 0;
        }
    }
    const HWND box = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_CONFIG_ZERO_CONFIG) : nullptr;
    if (box == nullptr) {
        return;
    }
    if (!available) {
        ::SendMessageA(box, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    ::EnableWindow(box, available ? TRUE : FALSE);
}
