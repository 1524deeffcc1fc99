// A computer in the test process for the library's calls: a kernel with fake adapters and
// Ferrox5 loaded, the network class key in a registry file of the test's own, and this process
// connected to the kernel through the in-process transport, with its own I/O window, as a
// program is through simhost.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ddk/io_manager.h"
#include "ddk/kernel.h"
#include "ddk/ndis_system.h"
#include "driver/ferrox5_interface.h"
#include "ferrox.h"
#include "iowindow/io_window.h"
#include "ndis_fake_miniport.h"
#include "registry/registry.h"
#include "simhost/daemon/in_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "win32/file_channel.h"

namespace ferrox_test {

inline constexpr const char* kNetClassNt =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
inline constexpr const char* kNetClass9x = "System\\CurrentControlSet\\Services\\Class\\Net";
inline constexpr const char* kAx10Id = "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}";
inline constexpr const char* kAx20Id = "{1F0B6C33-2A4E-4D7B-8C19-5E6F7A8B9C20}";
inline constexpr const char* kAx10Description = "Halvo AX10 Wireless LAN Adapter";

inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ferrox-XXXXXX");
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

class FerroxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        ASSERT_EQ(RegistrySetDatabasePath((dir.path + "/registry.db").c_str()), ERROR_SUCCESS);
    }
    void TearDown() override {
        // Closed before the kernel goes, as a process's exit closes its connection: a request's
        // completion may still hold the connection on the delivery thread.
        if (connection) {
            connection->Close();
        }
        channel.reset();
        connection.reset();
        if (kernel) {
            KernelScope scope(*kernel);
            kernel.reset();
        }
        RegistrySetDatabasePath(nullptr);
    }

    // The system's version values, as the 9x family ("4.10.2222") or the NT family ("5.1")
    // keeps them.
    void SetSystem(bool nt, const std::string& version) {
        const char* path = nt ? "Software\\Microsoft\\Windows NT\\CurrentVersion"
                              : "Software\\Microsoft\\Windows\\CurrentVersion";
        SetString(path, nt ? "CurrentVersion" : "VersionNumber", version);
    }
    // An adapter's key under the network class key, as its installation left it.
    void Install(const char* classKey, const std::string& instance, const std::string& id,
                 const std::string& description) {
        const std::string path = std::string(classKey) + "\\" + instance;
        SetString(path, "DriverDesc", description);
        if (!id.empty()) {
            SetString(path, "NetCfgInstanceId", id);
        }
    }
    void SetString(const std::string& path, const char* name, const std::string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The kernel with the system's WDM version, and this process connected to it.
    void Boot(KernelSettings settings = {}) {
        kernel = std::make_unique<Kernel>(settings);
        endpoint = std::make_unique<simhost::IoManagerEndpoint>(*kernel);
        connection = simhost::ConnectInProcess(
            *endpoint, iowindow::IoWindow::ForProcess()->shared_from_this(), 0);
        channel = std::make_unique<win32::DeviceChannelScope>(connection);
    }
    std::shared_ptr<FakeMiniport> AddAdapter(const std::string& id) {
        KernelScope scope(*kernel);
        auto adapter = std::make_shared<FakeMiniport>(u"\\Device\\" + Wide(id));
        EXPECT_NE(NdisSystem::Of(*kernel).AddMiniport(adapter), nullptr);
        return adapter;
    }
    void LoadDriver() {
        KernelScope scope(*kernel);
        ASSERT_EQ(kernel->Io().LoadDriver(FERROX5_SERVICE_NAME, Ferrox5DriverEntry, nullptr),
                  STATUS_SUCCESS);
    }
    // XP with the AX10 installed as instance 0007 and present, Ferrox5 loaded.
    std::shared_ptr<FakeMiniport> BootXpWithAx10() {
        SetSystem(true, "5.1");
        Install(kNetClassNt, "0007", kAx10Id, kAx10Description);
        Boot();
        auto adapter = AddAdapter(kAx10Id);
        LoadDriver();
        return adapter;
    }

    TempDir dir;
    std::unique_ptr<Kernel> kernel;
    std::unique_ptr<simhost::IoManagerEndpoint> endpoint;
    std::shared_ptr<simclient::Connection> connection;
    std::unique_ptr<win32::DeviceChannelScope> channel;
};

}  // namespace ferrox_test
