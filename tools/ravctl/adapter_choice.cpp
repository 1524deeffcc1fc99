/*
 * Builds a numbered list from the packet library's adapter records and resolves a person's text to
 * one entry of it. The text is read as a list number if it has that form, then as a MAC address,
 * and otherwise compared as list text, description or device name. The first form that fits
 * decides: a number or MAC address that matches nothing is not tried again as a name. The choice
 * points into the caller's vector, so that vector must outlive it unchanged.
 */
#include "adapter_choice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace ravctl {
namespace {

std::string Folded(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string MacText(const BYTE mac[6]) {
    // Six pairs of digits and five colons make 17 characters, plus the terminator.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

// "0" or "#0": a number of the device list.
bool IsItemNumber(const std::string& text, int* item) {
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Three digits are enough for a BYTE index and keep stoi from overflowing. A lone "#" is
    // refused, and "0007" goes on to the later forms.
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    *item = std::stoi(digits);
    return true;
}

// A MAC address with ':' or '-' between its six bytes, in any letter case, as the list prints it.
bool IsMacText(const std::string& text, std::string* normal) {
    if (text.size() != 17) {
        return false;
    }
    std::string result = text;
    for (size_t i = 0; i < result.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(result[i]);
        // Positions 2, 5, 8, 11 and 14 hold the separators. "00-0a-1b-00-00-01" becomes
        // "00:0A:1B:00:00:01", the form MacText writes, so a plain string comparison finds it.
        if (i % 3 == 2) {
            if (c != ':' && c != '-') {
                return false;
            }
            result[i] = ':';
        } else if (!std::isxdigit(c)) {
            return false;
        } else {
            result[i] = static_cast<char>(std::toupper(c));
        }
    }
    *normal = result;
    return true;
}

// A device name with or without "\Device\", in any letter case: the 9x family's records carry
// the prefix, the NT family's do not.
std::string BareDeviceName(const std::string& name) {
    std::string folded = Folded(name);
    const std::string prefix = "\\device\\";
    // Searching backwards from position 0 can only match at the start, so a prefix elsewhere in
    // the name stays.
    return folded.rfind(prefix, 0) == 0 ? folded.substr(prefix.size()) : folded;
}

bool NamesDevice(const ListedAdapter& adapter, const std::string& wanted) {
    return BareDeviceName(wanted) == BareDeviceName(adapter.name);
}

}  // namespace

std::vector<ListedAdapter> ListAdapters() {
    AdapterEntry entries[MaxAdapterEntries];
    BYTE count = 0;
    EnumerateAdapters(entries, &count);
    std::vector<ListedAdapter> adapters;
    for (BYTE index = 0; index < count; ++index) {
        const AdapterEntry& entry = entries[index];
        ListedAdapter adapter;
        adapter.item = index;
        adapter.text = slots::DeviceItemText(entry.info, index);
        // The length is bounded by the field's size, so a description that fills it without a
        // terminator is not read past its end.
        adapter.description.assign(entry.info.description,
                                   strnlen(entry.info.description, sizeof entry.info.description));
        adapter.name.assign(entry.info.name, strnlen(entry.info.name, sizeof entry.info.name));
        adapter.deviceName = slots::DeviceNameOf(entry.info);
        adapter.mac = MacText(entry.macAddress);
        adapter.entry = entry;
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

AdapterChoice ChooseAdapter(const std::vector<ListedAdapter>& adapters, const std::string& wanted) {
    AdapterChoice choice;
    if (adapters.empty()) {
        choice.error = "no adapter of the maker on this computer";
        return choice;
    }
    if (wanted.empty()) {
        choice.adapter = &adapters.front();
        return choice;
    }
    std::vector<const ListedAdapter*> matches;
    int item = -1;
    std::string mac;
    if (IsItemNumber(wanted, &item)) {
        for (const ListedAdapter& adapter : adapters) {
            if (adapter.item == item) {
                matches.push_back(&adapter);
            }
        }
    } else if (IsMacText(wanted, &mac)) {
        for (const ListedAdapter& adapter : adapters) {
            if (adapter.mac == mac) {
                matches.push_back(&adapter);
            }
        }
    } else {
        for (const ListedAdapter& adapter : adapters) {
            // The list text and the description must match exactly, letter case included; only the
            // device name is compared folded.
            if (adapter.text == wanted || adapter.description == wanted ||
                NamesDevice(adapter, wanted)) {
                matches.push_back(&adapter);
            }
        }
    }
    // Matches are collected rather than stopping at the first, so that a description shared by two
    // adapters is refused instead of silently picking one.
    if (matches.size() == 1) {
        choice.adapter = matches.front();
    } else if (matches.empty()) {
        choice.error = "no adapter \"" + wanted + "\" (see `ravctl list`)";
    } else {
        choice.error = "\"" + wanted + "\" names " + std::to_string(matches.size()) +
                       " adapters; give its number, MAC address or device name";
    }
    return choice;
}

}  // namespace ravctl
