// The CE edition's tests' computer: a CE device in the test process (NDISUIO bound to its
// adapters), scenarios built from a list of adapters, and the request trace by device name.
#pragma once

#include <string>
#include <vector>

#include "in_process_computer.h"

class CeComputer : public InProcessComputer {
  protected:
    // A CE device with these adapters (JSON objects) and the Lobby network.
    static std::string CeScenario(const std::vector<std::string>& adapters,
                                  const std::string& extra = "") {
        std::string list;
        for (const std::string& adapter : adapters) {
            list += (list.empty() ? "" : ", ") + adapter;
        }
        return R"({"os": {"name": "ce"}, "adapters": [)" + list +
               R"(], "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6}])" +
               extra + "}";
    }
    static std::string CeAdapter(const std::string& model, const std::string& mac,
                                 const std::string& name, const std::string& more = "") {
        return R"({"model": ")" + model + R"(", "mac": ")" + mac + R"(", "deviceName": ")" + name +
               "\"" + more + "}";
    }

    std::vector<TraceEntry> TraceOf(const std::string& deviceName) {
        std::vector<TraceEntry> entries;
        for (const TraceEntry& entry : computer->Trace().Snapshot().entries) {
            if (entry.adapter == deviceName) {
                entries.push_back(entry);
            }
        }
        return entries;
    }
};
