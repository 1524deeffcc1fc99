/*
 * Lets the user pick an adapter, or picks it when there is just one, and copies its binding record
 * into the slot with the same number. A timer drives the work: each tick enumerates into
 * `records`, and the list shows them in the same order, so a list position, a record and a slot
 * share one index. The results leave through CurrentCeSlot and ChosenIndex, and the driver handle
 * opened here stays in UioHandle for the rest of the program.
 */
#include "device_select_dlg.h"

#include <cstdio>
#include <cstring>

#include "ce_adapter_names.h"
#include "ce_adapter_slot.h"
#include "kestrin_ids.h"
#include "ravlance_ids.h"
#include "uio_enumeration.h"
#include "uio_requests.h"
#include "win32/debug_output.h"
#include "win32/errors.h"

DeviceSelectDlg::DeviceSelectDlg(CWnd* parent) : CDialog(IDD_DEVICE_SELECT, parent) {
    std::memset(records, 0, sizeof records);
}

void DeviceSelectDlg::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_DEVICE_LIST, deviceList);
    DDX_Control(exchange, IDC_DEVICE_APPLY, applyButton);
}

BOOL DeviceSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    deviceList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CRect list;
    deviceList.GetClientRect(&list);
    deviceList.InsertColumn(0, "Device", LVCFMT_LEFT, list.Width());
    // The dialog can be opened again while the program runs, so the handle from the last time is
    // closed before a new one replaces it.
    if (UioHandle != INVALID_HANDLE_VALUE) {
        UioClose(UioHandle);
    }
    UioHandle = UioOpen();
    if (UioHandle == INVALID_HANDLE_VALUE) {
        char line[64];
        std::snprintf(line, sizeof line, "   bGetDIOHandle returned an error = %08x\n",
                      static_cast<unsigned>(GetLastError()));
        OutputDebugStringA(line);
    }
    std::memset(records, 0, sizeof records);
    // The first enumeration comes with the first tick, so the list stays empty for about a second.
    SetTimer(EnumerationTimer, EnumerationPeriodMs, nullptr);
    return TRUE;
}

void DeviceSelectDlg::OnTimer(UINT_PTR id) {
    if (id == EnumerationTimer) {
        Enumerate();
        return;
    }
    CDialog::OnTimer(id);
}

void DeviceSelectDlg::Enumerate() {
    ULONG count = 0;
    // A failed enumeration leaves the list and the count as they were; the next tick tries again.
    if (!UioEnumerateAdapters(UioHandle, records, 0xFFFF, KestrinVendorId, &count)) {
        OutputDebugStringA("   bEnumerateDevices failed\n");
        return;
    }
    deviceCount = count;
    // The list is rebuilt on each successful tick, which also drops any selection. With no
    // adapters it stays empty and the dialog waits.
    deviceList.DeleteAllItems();
    if (count == 1) {
        EndDialog(ChooseDevice(0) ? IDOK : IDCANCEL);
        return;
    }
    for (ULONG i = 0; i < count; ++i) {
        const BindingRecord& record = records[i];
        char text[96];
        // The last three bytes of the address tell equal models apart: 00:0A:1B:2C:3D:4E is shown
        // as "Addr:2c-3d-4e".
        std::snprintf(text, sizeof text, "%s Addr:%02x-%02x-%02x", DeviceListText(record.adapterId),
                      record.macAddress[3], record.macAddress[4], record.macAddress[5]);
        deviceList.InsertItem(static_cast<int>(i), text);
    }
}

void DeviceSelectDlg::OnListClick(NMHDR*, LRESULT* result) {
    *result = 0;
    int last = -1;
    // Should several rows be selected, the last one counts; a click on empty space leaves -1 and
    // is ignored.
    for (int item = deviceList.GetNextItem(-1, LVNI_SELECTED); item != -1;
         item = deviceList.GetNextItem(item, LVNI_SELECTED)) {
        last = item;
    }
    if (last < 0 || static_cast<ULONG>(last) >= deviceCount) {
        return;
    }
    EndDialog(ChooseDevice(last) ? IDOK : IDCANCEL);
}

BOOL DeviceSelectDlg::ChooseDevice(int index) {
    // The check comes before anything is changed, so a refusal leaves CurrentCeSlot on the earlier
    // adapter. With four slots, index 3 is the last one accepted; index 4 shows the message and
    // ends the dialog as cancelled.
    if (index >= CeAdapterSlotCount) {
        CString text;
        CString caption;
        text.LoadString(IDS_TOO_MANY_DEVICES);
        caption.LoadString(IDS_SELECTION_CAPTION);
        MessageBox(text, caption, MB_OK);
        return FALSE;
    }
    const BindingRecord& record = records[index];
    CurrentCeSlot = &CeAdapterSlots[index];
    CeAdapterSlot& slot = *CurrentCeSlot;
    std::memcpy(slot.deviceName, record.deviceName, sizeof slot.deviceName);
    std::memcpy(slot.deviceDescription, record.deviceDescription, sizeof slot.deviceDescription);
    std::memcpy(slot.vendorDescription, record.vendorDescription, sizeof slot.vendorDescription);
    std::memcpy(slot.macAddress, record.macAddress, sizeof slot.macAddress);
    slot.adapterId = record.adapterId;
    slot.present = 1;
    chosenIndex = index;
    return TRUE;
}

void DeviceSelectDlg::OnDestroy() {
    KillTimer(EnumerationTimer);
    CDialog::OnDestroy();
}

BEGIN_MESSAGE_MAP(DeviceSelectDlg, CDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_NOTIFY(NM_CLICK, IDC_DEVICE_LIST, OnListClick)
END_MESSAGE_MAP()
