// The computer's adapters as fxcap shows and finds them: by device name or MAC address, the
// forms simhost names them by.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fxcap {

struct ListedAdapter {
    std::string deviceName;  // "\Device\{GUID}", what W32N_OpenAdapterA takes on NT
    std::string openName;    // the name to open it with on this system
    std::string description;
    std::string title;                               // "[7] ..."
    bool present = false;                            // Ferrox5 has a binding for it
    std::optional<std::array<std::uint8_t, 6>> mac;  // known for present adapters
};

std::vector<ListedAdapter> ListComputerAdapters();

// The adapter named `name`: a device name with or without "\Device\" (any letter case) or a
// MAC address with ':' or '-'. Null when none matches.
const ListedAdapter* FindAdapter(const std::vector<ListedAdapter>& adapters,
                                 const std::string& name);

std::string MacText(const std::array<std::uint8_t, 6>& mac);

}  // namespace fxcap
