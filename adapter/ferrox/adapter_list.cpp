// The adapter list: the adapters installed under the network class key, each marked with
// whether Ferrox5 has a binding for it. The class key gives the description, the instance
// number and the NDIS device name (NetCfgInstanceId); the driver's binding list says which of
// them are there to be opened.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adapter_list.h"
#include "driver/ferrox5_interface.h"
#include "ferrox_internal.h"
#include "iowindow/io_window.h"
#include "registry/registry.h"
#include "win32/errors.h"
#include "win32/ndis_request.h"
#include "win32/ntstatus.h"

namespace ferrox {
namespace {

constexpr const char* kNetClassKeyNt =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kNetClassKey9x = "System\\CurrentControlSet\\Services\\Class\\Net";
// A binding list larger than this is not believed.
constexpr ULONG kMaxBindingList = 1 << 20;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), Lower);
    return folded;
}

bool ReadString(HKEY key, const char* value, std::string* text) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return false;
    }
    std::vector<char> data(size + 1, '\0');
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    *text = data.data();
    return true;
}

// An instance key's name is its four decimal digits ("0007"); other subkeys are not adapters.
bool InstanceNumber(const std::string& name, ULONG* number) {
    if (name.empty() || name.size() > 4 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    *number = static_cast<ULONG>(std::stoul(name));
    return true;
}

std::vector<InstalledAdapter> ReadClassKey(const SystemVersion& system) {
    std::vector<InstalledAdapter> adapters;
    HKEY classKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, system.IsNt() ? kNetClassKeyNt : kNetClassKey9x, 0,
                      KEY_READ, &classKey) != ERROR_SUCCESS) {
        return adapters;
    }
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof(name);
        const LONG rc =
            RegEnumKeyExA(classKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) {
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            break;
        }
        InstalledAdapter adapter;
        if (!InstanceNumber(name, &adapter.instance)) {
            continue;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExA(classKey, name, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            continue;
        }
        ReadString(key, "DriverDesc", &adapter.description);
        const bool isAdapter =
            ReadString(key, "NetCfgInstanceId", &adapter.instanceId) && !adapter.instanceId.empty();
        RegCloseKey(key);
        if (isAdapter) {
            adapter.deviceName = std::string(kDevicePrefix) + adapter.instanceId;
            adapters.push_back(std::move(adapter));
        }
    }
    RegCloseKey(classKey);
    return adapters;
}

// Asks for the binding list with a buffer of `length` bytes; the record tells whether it fit.
bool QueryBindingList(HANDLE device, ULONG length, iowindow::IoBuffer* info,
                      RequestRecord* answer) {
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    if (window == nullptr) {
        return false;
    }
    iowindow::IoBuffer record = window->Allocate(sizeof(RequestRecord));
    *info = window->Allocate(length);
    if (!record || !*info) {
        return false;
    }
    auto* request = reinterpret_cast<RequestRecord*>(record.Data());
    request->requestType = NdisRequestQueryInformation;
    request->oid = OID_DRV_BINDING_LIST;
    request->informationBuffer = info->UserAddress();
    request->informationBufferLength = length;
    if (!Control(device, IOCTL_DRIVER_REQUEST, request, sizeof(RequestRecord), request,
                 sizeof(RequestRecord), nullptr)) {
        return false;
    }
    std::memcpy(answer, request, sizeof(*answer));
    return true;
}

}  // namespace

std::vector<std::string> ParseBindingList(std::span<const BYTE> list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at + sizeof(ULONG) <= list.size(); at += sizeof(BindingListEntry)) {
        ULONG origin = 0;
        std::memcpy(&origin, list.data() + at, sizeof(origin));
        if (origin == 0 || at + sizeof(BindingListEntry) > list.size()) {
            break;
        }
        BindingListEntry entry;
        std::memcpy(&entry, list.data() + at, sizeof(entry));
        // A name is believed only wholly inside the buffer; its NUL ends it early.
        if (entry.nameSize == 0 || entry.nameOffset > list.size() ||
            entry.nameSize > list.size() - entry.nameOffset) {
            continue;
        }
        const char* start = reinterpret_cast<const char*>(list.data()) + entry.nameOffset;
        names.emplace_back(start, strnlen(start, entry.nameSize));
    }
    return names;
}

std::vector<std::string> BoundAdapterNames(HANDLE device,
                                           const std::vector<InstalledAdapter>& installed,
                                           const SystemVersion& system) {
    if (device == INVALID_HANDLE_VALUE) {
        return {};
    }
    // The driver answers its own requests only on a handle tied to one of its bindings, so the
    // handle is tied to the first installed adapter that has one. IOCTL_OPEN_INSTANCE finds a
    // binding and never makes one.
    std::vector<std::string> names;
    for (const InstalledAdapter& adapter : installed) {
        const std::vector<BYTE> input = AdapterNameInput(adapter.deviceName, system);
        if (!Control(device, IOCTL_OPEN_INSTANCE, input.data(), static_cast<ULONG>(input.size()),
                     nullptr, 0, nullptr)) {
            continue;
        }
        ULONG length = BINDING_LIST_SIZE_HINT;
        for (int attempt = 0; attempt < 4; ++attempt) {
            iowindow::IoBuffer info;
            RequestRecord answer{};
            if (!QueryBindingList(device, length, &info, &answer)) {
                break;
            }
            if (answer.status == NDIS_STATUS_SUCCESS) {
                names = ParseBindingList(info.Bytes());
                break;
            }
            // Bindings may come between the two questions; ask again with what is needed now.
            if (answer.status != NDIS_STATUS_BUFFER_TOO_SHORT || answer.bytesNeeded <= length ||
                answer.bytesNeeded > kMaxBindingList) {
                break;
            }
            length = answer.bytesNeeded;
        }
        break;
    }
    return names;
}

std::vector<AdapterInfoRecord> ListAdapters() {
    // The driver's device first: opening it is how this process reaches its computer (started
    // when none runs, answering once fully up), and the class key is that computer's. Read
    // before, the registry of a computer this very call starts would still be empty.
    const HANDLE device = OpenControlDevice();
    const SystemVersion system = CurrentSystemVersion();
    const std::vector<InstalledAdapter> installed = ReadClassKey(system);
    std::vector<std::string> bound;
    for (const std::string& name : BoundAdapterNames(device, installed, system)) {
        bound.push_back(Folded(name));
    }
    if (device != INVALID_HANDLE_VALUE) {
        CloseHandle(device);
    }
    std::vector<AdapterInfoRecord> records;
    for (const InstalledAdapter& adapter : installed) {
        AdapterInfoRecord record{};
        std::snprintf(record.description, sizeof(record.description), "%s",
                      adapter.description.c_str());
        std::snprintf(record.title, sizeof(record.title), "[%u] %s",
                      static_cast<unsigned>(adapter.instance), adapter.description.c_str());
        // The NT family's callers put "\Device\" in front of the name themselves.
        std::snprintf(record.name, sizeof(record.name), "%s",
                      system.IsNt() ? adapter.instanceId.c_str() : adapter.deviceName.c_str());
        const bool isBound =
            std::find(bound.begin(), bound.end(), Folded(adapter.deviceName)) != bound.end();
        record.skip = isBound ? 0 : 1;
        records.push_back(record);
    }
    return records;
}

}  // namespace ferrox

namespace {

// Each thread walks its own list, taken when it asks for the first record.
struct Cursor {
    std::vector<AdapterInfoRecord> records;
    std::size_t next = 0;
};
thread_local Cursor cursor;

ULONG NextRecord(AdapterInfoRecord* info) {
    if (info == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (cursor.next >= cursor.records.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    *info = cursor.records[cursor.next++];
    return ERROR_SUCCESS;
}

}  // namespace

ULONG W32N_GetFirstAdapterRegistryInfo(AdapterInfoRecord* info) {
    if (info == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    cursor.records = ferrox::ListAdapters();
    cursor.next = 0;
    return NextRecord(info);
}

ULONG W32N_GetNextAdapterRegistryInfo(AdapterInfoRecord* info) {
    return NextRecord(info);
}
