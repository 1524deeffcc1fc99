// Coexistence with the system's own wireless service: on XP and Server 2003 the
// zero-configuration client library, from Vista on the WLAN service. The user decides per
// adapter whether the system manages it (the Config page's check box writes the slot's
// zero-config wanted); the plug monitor carries the wish out and follows what other programs
// change.
#pragma once

#include <string>

#include "adapter_slot.h"
#include "slot_host.h"
#include "win32/module.h"
#include "win32/types.h"

// 0 none, 1 and 2 the client library with its two interface-entry layouts, 3 the WLAN service.
using ZeroConfigKind = USHORT;

// The facts of the system that choose the kind (from the application's OsInfo).
struct ZeroConfigSystem {
    bool xpOrLater = false;
    bool vistaOrLater = false;
    bool serverEdition = false;
    ULONG servicePack = 0;
};

// What the zero-configuration handling does to the windows.
class ZeroConfigHost {
  public:
    virtual ~ZeroConfigHost() = default;
    // The Config page's check box is available (1) or not (0).
    virtual void SetWzcAvailable(BOOL available) = 0;
    // "Join Network" and "Re-Scan it!" of the Site survey page, "Reset" and "Pause" of the
    // Statistics page.
    virtual void EnableZeroConfigButtons(bool enable) = 0;
    // A message box with the utility's caption.
    virtual void ShowMessage(const std::string& text) = 0;
};

// Results of QueryZeroConfig and SetZeroConfig besides 0 and the system's error codes.
inline constexpr LONG ZeroConfigNoInterface = 9999;
inline constexpr LONG ZeroConfigUnavailable = -1;

// The client library and the kind, kept by the main frame.
class ZeroConfigClient {
  public:
    ZeroConfigClient() = default;
    ~ZeroConfigClient();
    ZeroConfigClient(const ZeroConfigClient&) = delete;
    ZeroConfigClient& operator=(const ZeroConfigClient&) = delete;

    // Loads "wzcsapi.dll" and its functions: 0, or the system error code when the library or
    // one of the three required functions is missing.
    DWORD LoadZeroConfigLibrary();
    void FreeZeroConfigLibrary();
    bool LibraryLoaded() const { return module != nullptr; }

    ZeroConfigKind Kind() const { return kind; }
    void SetKind(ZeroConfigKind value) { kind = value; }

    // The service's state for the adapter (its NDIS name, "\Device\{GUID}" or the GUID):
    // 0 with *state, ZeroConfigNoInterface, ZeroConfigUnavailable or a system error code.
    LONG QueryZeroConfig(const char* adapterName, ULONG* state);
    LONG SetZeroConfig(const char* adapterName, ULONG state);

  private:
    HMODULE module = nullptr;
    ZeroConfigKind kind = 0;
    void* enumInterfaces = nullptr;
    void* setInterface = nullptr;
    void* queryInterface = nullptr;
    void* deleteIntfObj = nullptr;
};

// Stores the state as both wanted and in force, and enables (0) or disables (1) the buttons.
void SetZeroConfigState(ZeroConfigHost& host, AdapterSlot& slot, ULONG state);

// The WLAN service flag of the adapter: bit 15 of "ControlFlags" under
// "Software\MicroSoft\WLANSVC\Interfaces\<adapter name>".
ULONG ReadWlanControlFlag(const char* adapterName);
void WriteWlanControlFlag(const char* adapterName, ULONG on);

// The plug monitor's part: the choice of the kind after a slot was opened by BindAdapters, and
// the supervision of every open slot once per pass.
class ZeroConfigSupervisor {
  public:
    ZeroConfigSupervisor(ZeroConfigClient& client, ZeroConfigHost& host, SlotHost& slots,
                         const ZeroConfigSystem& system);
    // The handling after BindAdapters opened `slot`; chooses the kind on the first call.
    void AfterSlotOpened(AdapterSlot& slot);
    // Once per pass while Supervising().
    void Supervise();
    bool Supervising() const { return supervising; }

  private:
    ZeroConfigClient& client;
    ZeroConfigHost& host;
    SlotHost& slots;
    ZeroConfigSystem system;
    bool kindChosen = false;
    bool supervising = false;
};
