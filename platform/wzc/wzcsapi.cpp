#include "wzc/wzcsapi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "iowindow/io_window.h"
#include "simclient/system_calls.h"
#include "win32/errors.h"
#include "win32/module.h"
#include "win32/utf.h"

namespace {

using simclient::AskSystem;

// The longest GUID or name read from a caller's entry; a GUID string has 38 characters.
constexpr std::size_t kMaxNameUnits = 256;

// Texts and key tables handed to the program, one copy of each for the process's life: the
// program never frees them and polls every few hundred milliseconds, so a copy per call would
// grow without end, while the set of interfaces is small.
class Interned {
  public:
    static Interned& Get() {
        static Interned* const interned = new Interned;
        return *interned;
    }

    // The text as a NUL-ended wide string in the window; null when the window is full.
    LPWSTR Text(const std::u16string& text) {
        std::lock_guard lock(mutex);
        auto found = texts.find(text);
        if (found == texts.end()) {
            iowindow::IoBuffer buffer = Allocate((text.size() + 1) * sizeof(WCHAR));
            if (!buffer) {
                return nullptr;
            }
            std::memcpy(buffer.Data(), text.data(), text.size() * sizeof(WCHAR));
            found = texts.emplace(text, std::move(buffer)).first;
        }
        return reinterpret_cast<LPWSTR>(found->second.Data());
    }

    // The key table's entries for these GUIDs, in this order.
    INTF_KEY_ENTRY* Table(const std::vector<std::u16string>& guids) {
        std::u16string key;
        std::vector<LPWSTR> strings;
        for (const std::u16string& guid : guids) {
            key += guid + u'\n';
            LPWSTR text = Text(guid);
            if (text == nullptr) {
                return nullptr;
            }
            strings.push_back(text);
        }
        std::lock_guard lock(mutex);
        auto found = tables.find(key);
        if (found == tables.end()) {
            iowindow::IoBuffer buffer =
                Allocate(std::max<std::size_t>(guids.size(), 1) * sizeof(INTF_KEY_ENTRY));
            if (!buffer) {
                return nullptr;
            }
            auto* entries = reinterpret_cast<INTF_KEY_ENTRY*>(buffer.Data());
            for (std::size_t i = 0; i < strings.size(); ++i) {
                entries[i].wszGuid = strings[i];
            }
            found = tables.emplace(key, std::move(buffer)).first;
        }
        return reinterpret_cast<INTF_KEY_ENTRY*>(found->second.Data());
    }

  private:
    static iowindow::IoBuffer Allocate(std::size_t bytes) {
        iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
        return window != nullptr ? window->Allocate(bytes) : iowindow::IoBuffer();
    }

    std::mutex mutex;
    std::map<std::u16string, iowindow::IoBuffer> texts;
    std::map<std::u16string, iowindow::IoBuffer> tables;
};

std::u16string ReadName(const WCHAR* text, std::size_t limit) {
    std::u16string name;
    while (name.size() < limit && text[name.size()] != 0) {
        name.push_back(text[name.size()]);
    }
    return name;
}

// A wide string at a user address of the process's window, read no further than the window.
std::optional<std::u16string> ReadWindowName(ULONG address) {
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    if (window == nullptr || address == 0) {
        return std::nullopt;
    }
    const BYTE* first = window->Pointer(address);
    if (first == nullptr) {
        return std::nullopt;
    }
    const std::size_t room =
        static_cast<std::size_t>(window->MappingBase() + window->Size() - first) / sizeof(WCHAR);
    std::u16string name;
    for (std::size_t i = 0; i < std::min(room, kMaxNameUnits); ++i) {
        WCHAR unit;
        std::memcpy(&unit, first + i * sizeof(WCHAR), sizeof(unit));
        if (unit == 0) {
            return name;
        }
        name.push_back(unit);
    }
    return std::nullopt;  // no end inside the window
}

ULONG WindowAddress(const void* pointer) {
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    return window != nullptr ? window->UserAddress(pointer) : 0;
}

// The form of the entry the running system's library uses: the service says, in the key
// table's answer. A computer's system does not change while a connection to it lasts, so it is
// asked once per connection (the supervision queries every adapter several times a second).
std::optional<WzcForm> CurrentForm(DWORD* error) {
    static std::mutex mutex;
    static std::weak_ptr<simclient::Connection> askedOn;
    static WzcForm known = WzcForm::FlagsAt36;
    std::shared_ptr<simclient::Connection> connection = simclient::SystemConnection();
    {
        std::lock_guard lock(mutex);
        if (connection != nullptr && askedOn.lock() == connection) {
            return known;
        }
    }
    std::optional<transport::ServiceAnswer> answer =
        connection ? connection->AskInSlot(transport::WzcEnumInterfaces{})
                   : std::optional<transport::ServiceAnswer>();
    if (!answer) {
        *error = RPC_S_SERVER_UNAVAILABLE;
        return std::nullopt;
    }
    std::lock_guard lock(mutex);
    askedOn = connection;
    known = static_cast<WzcForm>(answer->value);
    return known;
}

IntfEntryLayout LayoutOf(WzcForm form) {
    return form == WzcForm::FlagsAt32 ? IntfEntryLayout::FlagsAt32 : IntfEntryLayout::FlagsAt36;
}

// The GUID the caller put into its entry, in the entry's form.
std::optional<std::string> GuidOf(WzcForm form, const INTF_ENTRY* entry) {
    if (form == WzcForm::Ce) {
        if (entry->wszGuid == nullptr) {
            return std::nullopt;
        }
        return win32::WideToUtf8(ReadName(entry->wszGuid, kMaxNameUnits));
    }
    const IntfEntryFields fields =
        DecodeIntfEntry(LayoutOf(form), reinterpret_cast<const BYTE*>(entry));
    std::optional<std::u16string> name = ReadWindowName(fields.guidAddress);
    if (!name) {
        return std::nullopt;
    }
    return win32::WideToUtf8(*name);
}

// What a call on one interface checks first: the local system only (no server named), an entry
// given, the system's form of the entry, and the interface's GUID read from it.
struct InterfaceCall {
    WzcForm form{};
    std::string guid;
};

DWORD StartInterfaceCall(LPWSTR server, const INTF_ENTRY* entry, InterfaceCall& call) {
    if (server != nullptr && *server != 0) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    if (entry == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD error = ERROR_SUCCESS;
    const std::optional<WzcForm> form = CurrentForm(&error);
    if (!form) {
        return error;
    }
    std::optional<std::string> guid = GuidOf(*form, entry);
    if (!guid) {
        return ERROR_INVALID_PARAMETER;
    }
    call.form = *form;
    call.guid = std::move(*guid);
    return ERROR_SUCCESS;
}

}  // namespace

DWORD WZCEnumInterfaces(LPWSTR pSrvAddr, PINTFS_KEY_TABLE pIntfs) {
    if (pSrvAddr != nullptr && *pSrvAddr != 0) {
        return RPC_S_SERVER_UNAVAILABLE;  // no other computer is on this network
    }
    if (pIntfs == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::optional<transport::ServiceAnswer> answer = AskSystem(transport::WzcEnumInterfaces{});
    if (!answer) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    if (answer->error != ERROR_SUCCESS) {
        return answer->error;
    }
    std::vector<std::u16string> guids;
    std::size_t start = 0;
    for (std::size_t end; (end = answer->text.find('\0', start)) != std::string::npos;
         start = end + 1) {
        guids.push_back(win32::Utf8ToWide(answer->text.substr(start, end - start)));
    }
    INTF_KEY_ENTRY* table = Interned::Get().Table(guids);
    if (table == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    pIntfs->dwNumIntfs = static_cast<DWORD>(guids.size());
    pIntfs->pIntfs = table;
    return ERROR_SUCCESS;
}

DWORD WZCQueryInterface(LPWSTR pSrvAddr, DWORD dwInFlags, PINTF_ENTRY pIntf, LPDWORD pdwOutFlags) {
    InterfaceCall call;
    if (const DWORD error = StartInterfaceCall(pSrvAddr, pIntf, call); error != ERROR_SUCCESS) {
        return error;
    }
    std::optional<transport::WzcAnswer> answer =
        AskSystem(transport::WzcQueryInterface{call.guid, dwInFlags});
    if (!answer) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    if (answer->error != ERROR_SUCCESS) {
        return answer->error;
    }
    LPWSTR description = Interned::Get().Text(win32::Utf8ToWide(answer->description));
    if (description == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (call.form == WzcForm::Ce) {
        pIntf->wszDescr = description;
        pIntf->dwCtlFlags = answer->ctlFlags;
        pIntf->dwCapabilities = answer->capabilities;
    } else {
        auto* bytes = reinterpret_cast<BYTE*>(pIntf);
        IntfEntryFields fields = DecodeIntfEntry(LayoutOf(call.form), bytes);
        fields.descrAddress = WindowAddress(description);
        fields.ctlFlags = answer->ctlFlags;
        fields.capabilities = answer->capabilities;
        const auto encoded = EncodeIntfEntry(LayoutOf(call.form), fields);
        // Only the members this system fills; the rest of the caller's entry stays as it was.
        std::memcpy(bytes, encoded.data(), 8);
        std::memcpy(bytes + 32, encoded.data() + 32, 8);
    }
    if (pdwOutFlags != nullptr) {
        *pdwOutFlags = answer->outFlags;
    }
    return ERROR_SUCCESS;
}

DWORD WZCSetInterface(LPWSTR pSrvAddr, DWORD dwInFlags, PINTF_ENTRY pIntf, LPDWORD pdwOutFlags) {
    InterfaceCall call;
    if (const DWORD error = StartInterfaceCall(pSrvAddr, pIntf, call); error != ERROR_SUCCESS) {
        return error;
    }
    const DWORD ctlFlags =
        call.form == WzcForm::Ce
            ? pIntf->dwCtlFlags
            : DecodeIntfEntry(LayoutOf(call.form), reinterpret_cast<const BYTE*>(pIntf)).ctlFlags;
    std::optional<transport::WzcAnswer> answer =
        AskSystem(transport::WzcSetInterface{call.guid, dwInFlags, ctlFlags});
    if (!answer) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    if (answer->error == ERROR_SUCCESS && pdwOutFlags != nullptr) {
        *pdwOutFlags = answer->outFlags;
    }
    return answer->error;
}

VOID WZCDeleteIntfObj(PINTF_ENTRY pIntf) {
    if (pIntf == nullptr) {
        return;
    }
    DWORD error = ERROR_SUCCESS;
    std::optional<WzcForm> form = CurrentForm(&error);
    if (form == WzcForm::Ce) {
        pIntf->wszDescr = nullptr;
    } else if (form) {
        const ULONG none = 0;
        std::memcpy(reinterpret_cast<BYTE*>(pIntf) + 4, &none, sizeof(none));
    }
}

// "wzcsapi.dll" as LoadLibrary finds it; programs reach these only by name, so the library's
// CMake target keeps this object in every program that links it.
extern "C" {
extern const int wzcsapi_module_registered;
const int wzcsapi_module_registered = [] {
    using win32::ExportOf;
    win32::RegisterModule({"wzcsapi.dll",
                           {{"WZCEnumInterfaces", ExportOf(&WZCEnumInterfaces)},
                            {"WZCQueryInterface", ExportOf(&WZCQueryInterface)},
                            {"WZCSetInterface", ExportOf(&WZCSetInterface)},
                            {"WZCDeleteIntfObj", ExportOf(&WZCDeleteIntfObj)}},
                           nullptr});
    return 1;
}();
}
