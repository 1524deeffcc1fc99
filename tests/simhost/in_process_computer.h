// A whole simulated computer in the test process, as the daemon runs one: the scenario's adapters
// and networks, Ferrox5 and the system services, answering this process's calls through the
// in-process transport. The client stand-ins' tests call the Win32 functions exactly as a
// program does and look at the computer directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "computer/computer_services.h"
#include "driver/ferrox5_interface.h"
#include "iowindow/io_window.h"
#include "ntsim_driver.h"
#include "registry/registry.h"
#include "simhost/daemon/computer_endpoint.h"
#include "simhost/daemon/in_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "win32/clock.h"
#include "win32/file_channel.h"

class InProcessComputer : public ::testing::Test {
  protected:
    void TearDown() override { Shutdown(); }

    // `drivers`: the kernel drivers the service manager can load; simhost's own by default.
    void Boot(const std::string& scenarioJson,
              std::vector<DriverImage> drivers = DefaultDrivers()) {
        char pattern[] = "/tmp/simhost-stand-in-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        ParsedScenario parsed = ParseScenario(scenarioJson);
        ASSERT_TRUE(parsed) << parsed.error;
        ComputerOptions options;
        options.stateDirectory = directory;
        CreatedComputer created = SimComputer::Create(*parsed.scenario, options);
        ASSERT_TRUE(created) << created.error;
        computer = std::move(created.computer);
        CreatedServices started =
            ComputerServices::Create(*computer, directory, std::move(drivers));
        ASSERT_TRUE(started) << started.error;
        services = std::move(started.services);
        kernel = std::make_unique<simhost::IoManagerEndpoint>(computer->GetKernel());
        system = std::make_shared<simhost::ComputerEndpoint>(*services, directory);
        connection = simhost::ConnectInProcess(
            *kernel, iowindow::IoWindow::ForProcess()->shared_from_this(), 0, {}, nullptr, system);
        channel = std::make_unique<win32::DeviceChannelScope>(connection);
        clock->RunUntilIdle();
    }

    static std::vector<DriverImage> DefaultDrivers() {
        return {{"Ferrox5", &Ferrox5DriverEntry},
                {"Ferrox4", &Ferrox5DriverEntry},
                DriverImage::ForFile("ntsim.sys", &NtsimDriverEntry)};
    }

    void Shutdown() {
        // Closed before the computer goes, as a process's exit closes its connection: a
        // request's completion may still hold the connection on the delivery thread.
        if (connection) {
            connection->Close();
        }
        channel.reset();
        connection.reset();
        system.reset();
        kernel.reset();
        services.reset();
        computer.reset();
        if (!directory.empty()) {
            RegistrySetDatabasePath(nullptr);
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
            directory.clear();
        }
    }

    // The host path of a file of the emulated drive.
    std::filesystem::path DriveFile(const std::string& windowsPath) {
        return *services->Drive().FindPath(windowsPath);
    }

    win32::ManualClockScope clock;
    std::string directory;
    std::unique_ptr<SimComputer> computer;
    std::unique_ptr<ComputerServices> services;
    std::unique_ptr<simhost::IoManagerEndpoint> kernel;
    std::shared_ptr<simhost::ComputerEndpoint> system;
    std::shared_ptr<simclient::Connection> connection;
    std::unique_ptr<win32::DeviceChannelScope> channel;
};
