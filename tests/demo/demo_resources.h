// The demonstration program's resources: one dialog with every kind of control the suite's
// programs use, declared as a table the way the programs declare theirs.
#pragma once

#include <memory>

#include "win32/resource.h"

namespace demo {

inline constexpr UINT IDD_DEMO = 100;
inline constexpr UINT IDD_DETAILS = 101;

enum : int {
    IDC_NAME = 1001,
    IDC_CHANNEL = 1002,
    IDC_CHANNEL_SPIN = 1003,
    IDC_KEY = 1004,
    IDC_RADIO_ON = 1005,
    IDC_INFRASTRUCTURE = 1006,
    IDC_AD_HOC = 1007,
    IDC_RATE = 1008,
    IDC_SSID = 1009,
    IDC_NETWORKS = 1010,
    IDC_TABS = 1011,
    IDC_PAGE = 1012,
    IDC_SIGNAL = 1013,
    IDC_LOGO = 1014,
    IDC_APPLY = 1015,
    IDC_RESET = 1016,
    IDC_STATUS = 1017,
    IDC_DETAILS = 1018,
    IDC_NOTE = 1101,
};

std::shared_ptr<win32::ResourceBundle> DemoResources();

}  // namespace demo
