// How the Config page looks beyond its settings: the radio switch's tooltip, the hand cursor over
// Apply and the radio switch, the hover highlight of the three owner-drawn buttons (none on
// Windows 95), and the controls kept at fixed fractions of the page when it is resized.
#include <cmath>

#include "config_page.h"
#include "ferrox.h"
#include "ravlan_ids.h"

namespace {

constexpr int kOwnerDrawnButtons[] = {IDOK, IDC_CONFIG_WEP, IDC_CONFIG_RADIO_SWITCH};

bool IsOwnerDrawnButton(int id) {
    for (const int button : kOwnerDrawnButtons) {
        if (button == id) {
            return true;
        }
    }
    return false;
}

int At(double fraction, int size) {
    return static_cast<int>(std::lround(fraction * size));
}

}  // namespace

void CConfigPage::SetUpLook() {
    if (radioTip.Create(this, 0)) {
        radioTip.AddTool(GetDlgItem(IDC_CONFIG_RADIO_SWITCH), IDS_RADIO_TOOLTIP);
        radioTip.Activate(TRUE);
    }
    // The fractions are the template's own places: at the template's size nothing moves, and
    // any other size keeps every edge where it lies in proportion.
    RECT client{};
    GetClientRect(&client);
    const double width = client.right > 0 ? client.right : 1;
    const double height = client.bottom > 0 ? client.bottom : 1;
    fractions.clear();
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        RECT place{};
        child->GetWindowRect(&place);
        ScreenToClient(&place);
        fractions.push_back({child->GetDlgCtrlID(), place.left / width, place.top / height,
                             place.right / width, place.bottom / height});
    }
}

void CConfigPage::OnSize(UINT type, int cx, int cy) {
    CPageDialog::OnSize(type, cx, cy);
    if (cx <= 0 || cy <= 0) {
        return;  // minimised, or not laid out yet
    }
    for (const ControlFraction& place : fractions) {
        if (CWnd* control = GetDlgItem(place.id)) {
            const int left = At(place.left, cx);
            const int top = At(place.top, cy);
            control->MoveWindow(left, top, At(place.right, cx) - left, At(place.bottom, cy) - top);
        }
    }
}

ButtonHover CConfigPage::HoverOf(int id) const {
    // The owner-drawn button's hover highlight was never drawn on Windows 95.
    return id == hoveredButton && !W32N_IsWindows95() ? ButtonHover::Highlighted
                                                      : ButtonHover::None;
}

BOOL CConfigPage::OnSetCursor(CWnd* window, UINT, UINT) {
    const int id = window != nullptr && window != this ? window->GetDlgCtrlID() : 0;
    const int hovered = IsOwnerDrawnButton(id) ? id : 0;
    if (hovered != hoveredButton) {
        for (const int changed : {hoveredButton, hovered}) {
            if (CWnd* button = changed != 0 ? GetDlgItem(changed) : nullptr) {
                button->Invalidate();
            }
        }
        hoveredButton = hovered;
    }
    if (id == IDOK || id == IDC_CONFIG_RADIO_SWITCH) {
        return SetHandCursor(IDCUR_HAND);
    }
    return FALSE;  // the control's own cursor (the arrow)
}
