// What the services' tests share: a registry file of their own, scenarios written as scenario
// files, and fakes of what the services act on that record every call.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "registry/registry.h"
#include "scenario.h"
#include "service_hooks.h"

// The wireless services' computer on the system `os` (the scenario's os object): an AX10 the
// zero-configuration service may manage, an AX20 left to its own utility and an Ethernet
// adapter, then `moreAdapters` (",{...}" objects) and the networks (a JSON array).
inline std::string ServicesComputer(const std::string& os, const std::string& moreAdapters,
                                    const std::string& networks) {
    return R"({"os": )" + os + R"(,
      "adapters": [
        {"model": "AX10", "mac": "00:0A:1B:00:00:01", "zeroConfig": true,
         "deviceName": "{00000000-0000-0000-0000-000000000001}"},
        {"model": "AX20", "mac": "00:0A:1B:00:00:02", "zeroConfig": false,
         "deviceName": "{00000000-0000-0000-0000-000000000002}"},
        {"model": "ethernet", "mac": "00:50:00:00:00:01",
         "deviceName": "{00000000-0000-0000-0000-0000000000E1}"})" +
           moreAdapters + R"(],
      "networks": )" +
           networks + "}";
}

class FakeAdapters : public AdapterControl {
  public:
    DWORD Disable(const std::string& deviceName) override {
        return Record("disable " + deviceName, disableResult);
    }
    DWORD Enable(const std::string& deviceName) override {
        return Record("enable " + deviceName, ERROR_SUCCESS);
    }
    DWORD SetSsid(const std::string&, const std::string& deviceName,
                  const std::string& ssid) override {
        return Record("ssid " + deviceName + " " + ssid, ERROR_SUCCESS);
    }
    bool OnNetwork(const std::string& deviceName, const std::string& ssid) override {
        std::lock_guard lock(mutex_);
        return onNetwork_.count(deviceName + " " + ssid) != 0;
    }
    // The adapter is associated with `ssid` from now on, as it wished.
    void Join(const std::string& deviceName, const std::string& ssid) {
        std::lock_guard lock(mutex_);
        onNetwork_.insert(deviceName + " " + ssid);
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

    DWORD disableResult = ERROR_SUCCESS;

  private:
    DWORD Record(std::string call, DWORD result) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        return result;
    }
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::set<std::string> onNetwork_;
};

class FakeDrivers : public DriverLoader {
  public:
    DWORD LoadDriver(const std::string& serviceName, const std::string& imagePath) override {
        loads.push_back(serviceName + " " + imagePath);
        return loadResult;
    }
    DWORD UnloadDriver(const std::string& serviceName) override {
        unloads.push_back(serviceName);
        return unloadResult;
    }

    std::vector<std::string> loads;
    std::vector<std::string> unloads;
    DWORD loadResult = ERROR_SUCCESS;
    DWORD unloadResult = ERROR_SUCCESS;
};

// Records the interfaces a listener hears of, as "+name" and "-name".
class RecordingListener : public NetworkInterfaceListener {
  public:
    void OnInterfaceArrived(const NetworkInterface& networkInterface) override {
        events.push_back("+" + networkInterface.deviceName);
    }
    void OnInterfaceRemoved(const std::string& deviceName) override {
        events.push_back("-" + deviceName);
    }
    std::vector<std::string> events;
};

class ServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/services_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(RegistrySetDatabasePath((dir_ / "registry.db").c_str()), ERROR_SUCCESS);
        ASSERT_EQ(RegistrySetAdministrator(TRUE), ERROR_SUCCESS);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static Scenario Parse(const std::string& text) {
        ParsedScenario parsed = ParseScenario(text);
        EXPECT_TRUE(parsed) << parsed.error;
        return parsed ? *parsed.scenario : Scenario{};
    }

    std::filesystem::path dir_;
};
