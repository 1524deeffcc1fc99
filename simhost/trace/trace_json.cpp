// The request trace as the control interface sends it (docs/trace.md). OIDs and statuses are
// written as the hex numbers people look them up by; data as a hex string.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "request_trace.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The buffer holds "0x", eight digits and the terminating NUL, so the result has ten characters,
// the exact length ParseHex32 asks for. 26 becomes "0x0000001A".
std::string Hex32(ULONG value) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Reads back what Hex32 writes, and also takes lower-case digits and a "0X" prefix. Anything else,
// a JSON number included, gives nullopt rather than an exception.
std::optional<ULONG> ParseHex32(const json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    // Ten characters leave exactly eight digits, so the shifts in the loop fill 32 bits and cannot
    // push a digit out at the top.
    if (text.size() != 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    ULONG number = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        // Each digit moves the earlier ones up by four bits: for "0x0000001A" number goes from 0
        // to 1, then to 1 << 4 | 10 = 26.
        number = number << 4 | static_cast<ULONG>(digit);
    }
    return number;
}

// Writes two digits per byte, high half first, so 0x1A gives "1a". The digits must stay lower
// case, because ParseHexBytes refuses upper case.
std::string HexBytes(const std::vector<BYTE>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// An empty string is valid and gives an empty vector; only a non-string, a bad length or a bad
// digit gives nullopt.
std::optional<std::vector<BYTE>> ParseHexBytes(const json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    auto nibble = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    const std::string& text = value.get_ref<const std::string&>();
    // The loop reads digits in pairs, so an odd length would leave the last one without a partner.
    // The cap is tested before any byte is stored.
    if (text.size() % 2 != 0 || text.size() > kTraceDataCap * 2) {
        return std::nullopt;
    }
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = nibble(text[i]);
        int low = nibble(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<BYTE>(high << 4 | low));
    }
    return bytes;
}

ordered_json EntryToJson(const TraceEntry& entry) {
    // Each inner pair starts with a string, so the library builds an object, and ordered_json
    // keeps its members in this order. The status is cast to unsigned for Hex32: -1 is written as
    // "0xFFFFFFFF".
    return {
        {"sequence", entry.sequence},
        {"timeNs", entry.timeNs},
        {"processId", entry.processId},
        {"service", entry.service},
        {"adapter", entry.adapter},
        {"type", entry.type == TraceRequestType::Query ? "query" : "set"},
        {"oid", Hex32(entry.oid)},
        {"length", entry.length},
        {"dataLength", entry.dataLength},
        {"data", HexBytes(entry.data)},
        {"status", Hex32(static_cast<ULONG>(entry.status))},
        {"pending", entry.pending},
    };
}

// Throws the library's type errors on a wrong shape; the caller turns them into nullopt.
std::optional<TraceEntry> EntryFromJson(const json& value) {
    TraceEntry entry;
    entry.sequence = value.at("sequence").get<ULONGLONG>();
    entry.timeNs = value.at("timeNs").get<ULONGLONG>();
    entry.processId = value.at("processId").get<ULONG>();
    // Traces written before the services' own requests were recorded have no such field.
    entry.service = value.value("service", std::string());
    entry.adapter = value.at("adapter").get<std::string>();
    std::string type = value.at("type").get<std::string>();
    // Tested before the mapping below, which would otherwise turn every word except "query" into
    // Set.
    if (type != "query" && type != "set") {
        return std::nullopt;
    }
    entry.type = type == "query" ? TraceRequestType::Query : TraceRequestType::Set;
    std::optional<ULONG> oid = ParseHex32(value.at("oid"));
    std::optional<ULONG> status = ParseHex32(value.at("status"));
    std::optional<std::vector<BYTE>> data = ParseHexBytes(value.at("data"));
    // The hex parsers report a bad string by nullopt, while at() and get() throw. TraceFromJson
    // gives its caller nullopt for both.
    if (!oid || !status || !data) {
        return std::nullopt;
    }
    entry.oid = *oid;
    entry.status = static_cast<NDIS_STATUS>(*status);
    entry.data = std::move(*data);
    entry.length = value.at("length").get<ULONG>();
    entry.dataLength = value.at("dataLength").get<ULONG>();
    entry.pending = value.at("pending").get<bool>();
    return entry;
}

}  // namespace

// An empty string means failure, since a successful result holds at least the outer object.
std::string TraceToJson(const TraceSnapshot& snapshot) {
    try {
        ordered_json json = {{"capacity", snapshot.capacity},
                             {"dropped", snapshot.dropped},
                             {"entries", ordered_json::array()}};
        for (const TraceEntry& entry : snapshot.entries) {
            json["entries"].push_back(EntryToJson(entry));
        }
        // An indent of -1 puts everything on one line. With the replace handler, invalid UTF-8 in
        // a name becomes U+FFFD; the default handler would throw and the whole trace would be
        // lost.
        return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    } catch (const std::exception&) {
        return {};
    }
}

// All or nothing: a single entry that cannot be read refuses the whole trace, so a caller never
// gets part of one.
std::optional<TraceSnapshot> TraceFromJson(const std::string& text) {
    try {
        json value = json::parse(text);
        TraceSnapshot snapshot;
        snapshot.capacity = value.at("capacity").get<size_t>();
        snapshot.dropped = value.at("dropped").get<ULONGLONG>();
        for (const json& item : value.at("entries")) {
            std::optional<TraceEntry> entry = EntryFromJson(item);
            if (!entry) {
                return std::nullopt;
            }
            snapshot.entries.push_back(std::move(*entry));
        }
        return snapshot;
    } catch (const std::exception&) {
        // Syntax errors, missing members and members of the wrong type all arrive here as the
        // library's exceptions.
        return std::nullopt;
    }
}
