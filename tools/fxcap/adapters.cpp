/*
 * Enumerates the adapters through the W32N registry calls, asks the driver for the MAC address of
 * those present, and finds one in the resulting list. ListComputerAdapters builds the list and
 * FindAdapter searches it without touching the driver, so a search sees the state at the time of
 * listing. FindAdapter returns a pointer into the caller's vector, which must outlive it and stay
 * unchanged.
 */
#include "adapters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "adapter_list.h"
#include "ferrox.h"
#include "iowindow/io_window.h"
#include "win32/ndis_oids.h"
#include "win32/ndis_request.h"

namespace fxcap {
namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
std::string Folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
    return text;
}

std::optional<std::array<std::uint8_t, 6>> ParseMac(const std::string& text) {
    std::array<std::uint8_t, 6> mac{};
    unsigned parts[6];
    char separators[5];
    int consumed = 0;
    // Six pairs and five separators make 17 characters and 11 conversions; %n is not counted. %2x
    // also accepts a single digit, so the consumed length is checked too: "0:11:22:33:44:55x" has
    // 17 characters but only 16 are consumed.
    if (text.size() != 17 ||
        std::sscanf(text.c_str(), "%2x%c%2x%c%2x%c%2x%c%2x%c%2x%n", &parts[0], &separators[0],
                    &parts[1], &separators[1], &parts[2], &separators[2], &parts[3], &separators[3],
                    &parts[4], &separators[4], &parts[5], &consumed) != 11 ||
        consumed != 17) {
        return std::nullopt;
    }
    // One kind of separator throughout: "00:11-22:33:44:55" is not a MAC address.
    for (char s : separators) {
        if (s != separators[0] || (s != ':' && s != '-')) {
            return std::nullopt;
        }
    }
    for (int i = 0; i < 6; ++i) {
        mac[i] = static_cast<std::uint8_t>(parts[i]);
    }
    return mac;
}

std::optional<std::array<std::uint8_t, 6>> QueryMac(const std::string& openName) {
    const W32N_HANDLE handle = W32N_OpenAdapterA(openName.c_str());
    if (handle == W32N_INVALID_HANDLE) {
        return std::nullopt;
    }
    std::optional<std::array<std::uint8_t, 6>> mac;
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    iowindow::IoBuffer record = window->Allocate(sizeof(RequestRecord));
    iowindow::IoBuffer info = window->Allocate(6);
    // The record refers to the answer buffer by its UserAddress, while this code reads the answer
    // through Data. If either allocation fails the request is skipped, but the handle is still
    // closed below.
    if (record && info) {
        auto* request = reinterpret_cast<RequestRecord*>(record.Data());
        request->requestType = NdisRequestQueryInformation;
        request->oid = OID_802_3_CURRENT_ADDRESS;
        request->informationBuffer = info.UserAddress();
        request->informationBufferLength = 6;
        if (W32N_MakeNdisRequest(handle, request, nullptr, 1) == 0) {
            mac.emplace();
            std::memcpy(mac->data(), info.Data(), 6);
        }
    }
    W32N_CloseAdapter(handle);
    return mac;
}

}  // namespace

std::string MacText(const std::array<std::uint8_t, 6>& mac) {
    char text[18];
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

std::vector<ListedAdapter> ListComputerAdapters() {
    const bool nt = W32N_IsWindowsNT() != FALSE;
    std::vector<ListedAdapter> adapters;
    AdapterInfoRecord record;
    for (ULONG rc = W32N_GetFirstAdapterRegistryInfo(&record); rc == 0;
         rc = W32N_GetNextAdapterRegistryInfo(&record)) {
        ListedAdapter adapter;
        // On NT a registry name "{GUID}" becomes "\Device\{GUID}"; elsewhere the name is used as
        // it is.
        adapter.openName = nt ? std::string("\\Device\\") + record.name : std::string(record.name);
        adapter.deviceName = adapter.openName;
        adapter.description = record.description;
        adapter.title = record.title;
        adapter.present = record.skip == 0;
        // An adapter that is not present is never opened; its mac stays empty, so it can be found
        // by name only.
        if (adapter.present) {
            adapter.mac = QueryMac(adapter.openName);
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

const ListedAdapter* FindAdapter(const std::vector<ListedAdapter>& adapters,
                                 const std::string& name) {
    // A name that reads as a MAC address is matched as one only, with no second try as a device
    // name.
    if (const auto mac = ParseMac(name)) {
        for (const ListedAdapter& adapter : adapters) {
            if (adapter.mac && *adapter.mac == *mac) {
                return &adapter;
            }
        }
        return nullptr;
    }
    std::string wanted = Folded(name);
    const std::string prefix = "\\device\\";
    // The prefix is in lower case because wanted is already folded: "{AB}" becomes "\device\{ab}".
    if (wanted.rfind(prefix, 0) != 0) {
        wanted = prefix + wanted;
    }
    for (const ListedAdapter& adapter : adapters) {
        if (Folded(adapter.deviceName) == wanted) {
            return &adapter;
        }
    }
    return nullptr;
}

}  // namespace fxcap
