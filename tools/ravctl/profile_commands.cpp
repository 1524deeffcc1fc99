// profiles and apply-profile: the profile store as Ravlan keeps it, and Apply Profile's sequence:
// the profile becomes the adapter's default, is loaded into a slot and goes to the adapter by the
// Config page's Apply requests; an accepted SSID saves the settings as Apply does.
#include <cstring>
#include <nlohmann/json.hpp>

#include "adapter_reading.h"
#include "apply_requests.h"
#include "commands.h"
#include "config_lists.h"
#include "ferrox.h"
#include "profile_record.h"
#include "profile_save.h"
#include "profile_store.h"
#include "wep_key_request.h"
#include "win32/le.h"

namespace ravctl {
namespace {

// Keys in the order written: a person reading the output sees them as documented.
using json = nlohmann::ordered_json;

const char* ModeName(BYTE mode) {
    switch (mode) {
        case 0:
            return "ad hoc";
        case 1:
            return "infrastructure";
        case 3:
            return "access point";
        default:
            return "unknown";
    }
}

// The adapters' names the store keeps defaults by, from the packet library's records: no request
// reaches an adapter for them.
std::vector<std::string> AdapterNames() {
    std::vector<std::string> names;
    AdapterInfoRecord info{};
    for (ULONG rc = W32N_GetFirstAdapterRegistryInfo(&info); rc == 0;
         rc = W32N_GetNextAdapterRegistryInfo(&info)) {
        names.emplace_back(info.name, strnlen(info.name, sizeof info.name));
        info = AdapterInfoRecord{};
    }
    return names;
}

}  // namespace

int ProfilesCommand(const Options& options, Streams io) {
    const std::vector<std::string> adapterNames = AdapterNames();
    json profiles = json::array();
    // The walk every reader makes: from 0 to the first missing number. The key texts stay where
    // they are; only whether WEP is on is said.
    for (int number = 0; ProfileExists(number); ++number) {
        const std::optional<ProfileRecord> record = ReadProfileRecord(number);
        if (!record) {
            continue;
        }
        const std::string name = ProfileName(*record);
        NDIS_802_11_SSID ssid{};
        std::memcpy(&ssid, record->data() + profile_offset::ssid, sizeof ssid);
        json defaults = json::array();
        for (const std::string& adapter : adapterNames) {
            if (ReadDefaultProfileName(adapter.c_str()) == name) {
                defaults.push_back(adapter);
            }
        }
        profiles.push_back(
            {{"number", number},
             {"name", name},
             {"ssid", SsidAsText(ssid)},
             {"mode", ModeName((*record)[profile_offset::mode])},
             {"wep", le::Load<ULONG>(record->data() + profile_offset::wepStatus) == 0},
             {"defaultFor", defaults}});
    }
    const bool autoConnect = ReadAutoConnect() == 1;
    if (options.format == Format::Json) {
        io.out << json{{"autoConnect", autoConnect}, {"profiles", profiles}}.dump(
                      -1, ' ', false, json::error_handler_t::replace)
               << "\n";
        return kExitOk;
    }
    for (const json& profile : profiles) {
        io.out << profile["name"].get<std::string>() << "  SSID "
               << profile["ssid"].get<std::string>() << "  " << profile["mode"].get<std::string>()
               << (profile["wep"].get<bool>() ? "  WEP" : "")
               << (profile["defaultFor"].empty() ? "" : "  default") << "\n";
    }
    io.out << "AutoConnect " << (autoConnect ? "on" : "off") << "\n";
    return kExitOk;
}

int ApplyProfileCommand(const Options& options, const ListedAdapter& adapter, Streams io) {
    // Unlike the dialog, a name that finds no profile is refused before the default is written:
    // a default naming nothing would only be a dangling entry.
    const int number = FindProfileByName(options.profile);
    const std::optional<ProfileRecord> record =
        number < 0 ? std::nullopt : ReadProfileRecord(number);
    if (!record) {
        return Fail(io, kExitNoProfile,
                    "no profile \"" + options.profile + "\" (see `ravctl profiles`)");
    }
    WriteDefaultProfileName(adapter.name.c_str(), options.profile);
    AdapterReading reading(adapter);
    if (!reading.Open()) {
        return Fail(io, kExitFailed, "cannot open " + adapter.text);
    }
    AdapterSlot& slot = reading.Slot();
    LoadProfileIntoSlot(slot, *record);
    // The mode as the Config page takes it through its radio buttons.
    const BYTE mode = RadioModeTable[RadioIndexOfMode(reading.Copy().desired.desiredMode)];
    const ApplySnapshot snapshot = TakeApplySnapshot(slot, mode);
    if (ApplyRefusesSsid(snapshot)) {
        return Fail(io, kExitFailed,
                    "profile \"" + options.profile +
                        "\": an ad hoc or access-point network needs an SSID other than ANY");
    }
    bool keysStopped = false;
    const bool accepted = SendApplyRequests(snapshot, true, [&] {
        DesiredSettings desired;
        {
            SlotLock lock(slot);
            ClearDisabledKeys(slot.state.desired);
            desired = slot.state.desired;
        }
        keysStopped = !SendWepSettings(snapshot.handle, desired, [&](const char* text) {
            io.err << "ravctl: " << text << "\n";
        });
        std::memset(desired.keyText, 0, sizeof desired.keyText);
    });
    if (!accepted) {
        return Fail(io, kExitFailed,
                    "the adapter refused the SSID of profile \"" + options.profile + "\"");
    }
    SaveSlotAsProfile(slot);
    if (options.format == Format::Json) {
        io.out << json{{"profile", options.profile},
                       {"adapter", adapter.text},
                       {"ssid", SsidAsText(snapshot.ssid)},
                       {"wepKeysSent", !keysStopped}}
                      .dump(-1, ' ', false, json::error_handler_t::replace)
               << "\n";
    } else {
        io.out << "applied profile " << options.profile << " to " << adapter.text << "\n";
    }
    return kExitOk;
}

}  // namespace ravctl
