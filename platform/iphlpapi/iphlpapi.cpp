/*
 * Asks the simulated computer for its adapters and turns the text answer into linked Win32
 * records. The answer is split into lines and each line into fields, and the records are counted
 * before the caller's buffer is touched, so a short buffer is reported without being partly
 * filled. Nothing is kept between calls: the size query and the call that fills the buffer each
 * ask afresh.
 */
#include "iphlpapi/iphlpapi.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "simclient/system_calls.h"
#include "win32/errors.h"

namespace {

// One line of the computer's answer: tab-separated fields (simhost/transport/messages.h).
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    // The rest after the last tab is a field too, even when empty, so "a\t\tb" gives three fields
    // and an empty line gives one.
    fields.push_back(line.substr(start));
    return fields;
}

template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    // Text that is too long is cut to N - 1 characters and still ends in a NUL.
    std::snprintf(field, N, "%s", text.c_str());
}

// Reads f[0] to f[7], so the caller must pass eight fields.
void FillAdapter(IP_ADAPTER_INFO& info, const std::vector<std::string>& f) {
    std::memset(&info, 0, sizeof info);
    CopyText(info.AdapterName, f[0]);
    CopyText(info.Description, f[1]);
    info.AddressLength = 6;
    // Takes two hex digits per byte and stops at an incomplete pair. "0A1B" sets 0x0A and 0x1B and
    // leaves the other bytes zero.
    for (size_t i = 0; i < 6 && 2 * i + 1 < f[2].size(); ++i) {
        info.Address[i] = static_cast<BYTE>(std::stoul(f[2].substr(2 * i, 2), nullptr, 16));
    }
    info.Index = static_cast<DWORD>(std::stoul(f[3]));
    info.ComboIndex = info.Index;
    info.Type = MIB_IF_TYPE_ETHERNET;
    info.DhcpEnabled = f[4] == "1" ? 1 : 0;
    CopyText(info.IpAddressList.IpAddress.String, f[5]);
    CopyText(info.IpAddressList.IpMask.String, f[6]);
    CopyText(info.GatewayList.IpAddress.String, f[7]);
    CopyText(info.GatewayList.IpMask.String, "255.255.255.255");
    // Points into the record itself, so a record copied elsewhere would still refer to the
    // original.
    info.CurrentIpAddress = &info.IpAddressList;
}

}  // namespace

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO info, ULONG* size) {
    if (size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::optional<transport::ServiceAnswer> answer =
        simclient::AskSystem(transport::GetAdaptersInfo{});
    if (!answer) {
        return ERROR_NOT_SUPPORTED;
    }
    std::vector<std::vector<std::string>> adapters;
    size_t start = 0;
    for (size_t end; (end = answer->text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields = Fields(answer->text.substr(start, end - start));
        // Lines with another field count are skipped, which keeps FillAdapter's indexing in range.
        if (fields.size() == 8) {
            adapters.push_back(std::move(fields));
        }
    }
    if (adapters.empty()) {
        return ERROR_NO_DATA;
    }
    const ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    if (info == nullptr || *size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    for (size_t i = 0; i < adapters.size(); ++i) {
        FillAdapter(info[i], adapters[i]);
        // Linked after FillAdapter, which clears the whole record including Next.
        info[i].Next = i + 1 < adapters.size() ? &info[i + 1] : nullptr;
    }
    return ERROR_SUCCESS;
}
