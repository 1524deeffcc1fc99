// The zero-configuration client library, loaded at run time on XP and Server 2003: the
// service's state for one adapter, read and switched through the library's interface entry.
#include <array>
#include <cstring>
#include <string>

#include "iowindow/io_window.h"
#include "win32/errors.h"
#include "wlan_service_control.h"
#include "wzc/wzcsapi.h"
#include "zero_config_coexistence.h"

namespace {

constexpr const char* kLibraryName = "wzcsapi.dll";

// The entry the library fills; aligned so that it can be handed over as the library's type.
struct alignas(8) InterfaceEntry {
    std::array<BYTE, kIntfEntrySize> bytes{};

    PINTF_ENTRY Pointer() { return reinterpret_cast<PINTF_ENTRY>(bytes.data()); }
    DWORD Flags(std::size_t offset) const {
        DWORD flags;
        std::memcpy(&flags, bytes.data() + offset, sizeof(flags));
        return flags;
    }
    void SetFlags(std::size_t offset, DWORD flags) {
        std::memcpy(bytes.data() + offset, &flags, sizeof(flags));
    }
};

// Each byte of the name becomes one wide character, as the record's name is plain ANSI.
std::u16string Widened(const std::string& name) {
    std::u16string wide;
    wide.reserve(name.size());
    for (char c : name) {
        wide.push_back(static_cast<WCHAR>(static_cast<unsigned char>(c)));
    }
    return wide;
}

bool SameName(const std::u16string& name, const WCHAR* guid) {
    if (guid == nullptr) {
        return false;
    }
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
        if (guid[i] != name[i]) {
            return false;
        }
    }
    return guid[i] == 0;
}

template <class Function>
Function As(void* address) {
    return reinterpret_cast<Function>(address);
}

// What one call does with the matched interface's entry once the library has filled it.
enum class EntryAction { Read, Switch };

// Both calls find the adapter's interface the same way; only the matched interface is queried
// and released, so nothing the library puts into an entry is left behind.
LONG WithAdapterInterface(ZeroConfigKind kind, void* enumAddress, void* queryAddress,
                          void* setAddress, void* deleteAddress, const char* adapterName,
                          EntryAction action, ULONG* state) {
    if (kind != 1 && kind != 2) {
        return ZeroConfigUnavailable;
    }
    INTFS_KEY_TABLE table{};
    const DWORD listed = As<PFN_WZCEnumInterfaces>(enumAddress)(nullptr, &table);
    if (listed != ERROR_SUCCESS) {
        return static_cast<LONG>(listed);
    }
    const std::u16string name = Widened(ServiceInterfaceName(adapterName));
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    for (DWORD i = 0; i < table.dwNumIntfs && table.pIntfs != nullptr; ++i) {
        const WCHAR* guid = table.pIntfs[i].wszGuid;
        if (!SameName(name, guid)) {
            continue;
        }
        // The entry names its interface by the 32-bit address of the GUID string, which the
        // library keeps in the process's I/O window.
        InterfaceEntry entry;
        const ULONG guidAddress = window != nullptr ? window->UserAddress(guid) : 0;
        std::memcpy(entry.bytes.data(), &guidAddress, sizeof(guidAddress));
        const std::size_t flagsOffset = IntfEntryFlagsOffset(
            kind == 1 ? IntfEntryLayout::FlagsAt32 : IntfEntryLayout::FlagsAt36);
        DWORD outFlags = 0;
        DWORD result =
            As<PFN_WZCQueryInterface>(queryAddress)(nullptr, INTF_ALL, entry.Pointer(), &outFlags);
        if (result == ERROR_SUCCESS) {
            const DWORD flags = entry.Flags(flagsOffset);
            if (action == EntryAction::Read) {
                *state = (flags & INTFCTL_ENABLED) != 0 ? 1 : 0;
            } else {
                entry.SetFlags(flagsOffset, *state != 0 ? (flags | INTFCTL_ENABLED)
                                                        : (flags & ~INTFCTL_ENABLED));
                result = As<PFN_WZCSetInterface>(setAddress)(nullptr, INTF_ENABLED, entry.Pointer(),
                                                             &outFlags);
            }
            if (deleteAddress != nullptr) {
                As<PFN_WZCDeleteIntfObj>(deleteAddress)(entry.Pointer());
            }
        }
        return static_cast<LONG>(result);
    }
    return ZeroConfigNoInterface;
}

// A failure also stays as the thread's last error, so the message box at binding, which shows
// the last error, names the reason.
LONG Reported(LONG result) {
    if (result != 0) {
        SetLastError(static_cast<DWORD>(result));
    }
    return result;
}

}  // namespace

ZeroConfigClient::~ZeroConfigClient() {
    FreeZeroConfigLibrary();
}

DWORD ZeroConfigClient::LoadZeroConfigLibrary() {
    if (module != nullptr) {
        return ERROR_SUCCESS;
    }
    HMODULE library = LoadLibraryA(kLibraryName);
    if (library == nullptr) {
        const DWORD error = GetLastError();
        return error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_MOD_NOT_FOUND);
    }
    auto find = [library](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(library, name));
    };
    void* enumAddress = find("WZCEnumInterfaces");
    void* setAddress = enumAddress != nullptr ? find("WZCSetInterface") : nullptr;
    void* queryAddress = setAddress != nullptr ? find("WZCQueryInterface") : nullptr;
    if (queryAddress == nullptr) {
        const DWORD error = GetLastError();
        FreeLibrary(library);
        return error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_PROC_NOT_FOUND);
    }
    module = library;
    enumInterfaces = enumAddress;
    setInterface = setAddress;
    queryInterface = queryAddress;
    deleteIntfObj = find("WZCDeleteIntfObj");  // optional
    return ERROR_SUCCESS;
}

void ZeroConfigClient::FreeZeroConfigLibrary() {
    if (module != nullptr) {
        FreeLibrary(module);
    }
    module = nullptr;
    enumInterfaces = setInterface = queryInterface = deleteIntfObj = nullptr;
}

LONG ZeroConfigClient::QueryZeroConfig(const char* adapterName, ULONG* state) {
    if (module == nullptr || state == nullptr) {
        return Reported(ZeroConfigUnavailable);
    }
    ULONG found = 0;
    const LONG result = WithAdapterInterface(kind, enumInterfaces, queryInterface, setInterface,
                                             deleteIntfObj, adapterName, EntryAction::Read, &found);
    if (result == 0) {
        *state = found;
    }
    return Reported(result);
}

LONG ZeroConfigClient::SetZeroConfig(const char* adapterName, ULONG state) {
    if (module == nullptr) {
        return Reported(ZeroConfigUnavailable);
    }
    ULONG wanted = state;
    return Reported(WithAdapterInterface(kind, enumInterfaces, queryInterface, setInterface,
                                         deleteIntfObj, adapterName, EntryAction::Switch, &wanted));
}
