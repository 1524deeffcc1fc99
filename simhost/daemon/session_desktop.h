// Which requests of the message table are the desktop's (simhost/desktop): the session hands
// them to Session::OnDesktop (session_desktop.cpp).
#pragma once

#include <type_traits>

#include "simhost/transport/protocol.h"

namespace simhost {

template <class T>
inline constexpr bool kIsDesktopRequest =
    std::is_same_v<T, transport::DesktopAttach> || std::is_same_v<T, transport::RegisterMessage> ||
    std::is_same_v<T, transport::AddWindow> || std::is_same_v<T, transport::SetWindowTitle> ||
    std::is_same_v<T, transport::RemoveWindow> || std::is_same_v<T, transport::FindWindow> ||
    std::is_same_v<T, transport::ListWindows> || std::is_same_v<T, transport::SetForeground> ||
    std::is_same_v<T, transport::GetForeground> ||
    std::is_same_v<T, transport::SendWindowMessage> ||
    std::is_same_v<T, transport::PostWindowMessage> || std::is_same_v<T, transport::SendReply> ||
    std::is_same_v<T, transport::NotifyIcon> ||
    std::is_same_v<T, transport::ListNotificationIcons> ||
    std::is_same_v<T, transport::ClickNotificationIcon> ||
    std::is_same_v<T, transport::PowerResume>;

}  // namespace simhost
