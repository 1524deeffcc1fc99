// The service manager: the scenario's services in the registry, starting the protocol driver
// through the loader, the Win32 errors of wrong states, deletion while handles are open, and
// what a user without the administrator right may do.
#include <future>
#include <thread>

#include "registry_values.h"
#include "service_manager.h"
#include "service_seed.h"
#include "services_fixture.h"
#include "svcctl/service_errors.h"

namespace {

using service_registry::ReadDword;
using service_registry::ReadString;

const std::string kFerroxKey = std::string(kServicesKey) + "\\Ferrox5";

// Runs a ServiceManager on services seeded into the registry, with fake drivers that record loads
// and unloads. The helpers act as owner 1 and need Boot to have run, since there is no manager
// before it.
class ServiceManagerTest : public ServicesTest {
  protected:
    // Takes the steps of a start in their order: seed the keys, then let a new manager read them.
    // The manager learns of the services from the registry alone, so LoadFromRegistry must come
    // after the seeding. A failed ASSERT here leaves Boot but not the calling test.
    void Boot(const std::string& scenarioText) {
        scenario_ = Parse(scenarioText);
        ASSERT_EQ(SeedServiceKeys(scenario_), ERROR_SUCCESS);
        manager_ = std::make_unique<ServiceManager>(drivers_);
        ASSERT_EQ(manager_->LoadFromRegistry(), ERROR_SUCCESS);
    }
    // Opens a new handle at each call and leaves it open, so each call takes a place in owner 1's
    // quota.
    ScHandle Manager(DWORD access = SC_MANAGER_ALL_ACCESS) {
        ScHandle handle = 0;
        EXPECT_EQ(manager_->OpenSCManager(1, access, &handle), ERROR_SUCCESS);
        return handle;
    }
    // Takes two handles, one for the manager and one for the service, and returns the second. The
    // manager is opened with full access whatever access is asked for the service, so this helper
    // does not suit a user without the administrator right.
    ScHandle Open(const std::string& name, DWORD access = SERVICE_ALL_ACCESS) {
        ScHandle handle = 0;
        EXPECT_EQ(manager_->OpenService(1, Manager(), name, access, &handle), ERROR_SUCCESS)
            << name;
        return handle;
    }
    DWORD State(ScHandle service) {
        SERVICE_STATUS status{};
        EXPECT_EQ(manager_->QueryServiceStatus(1, service, &status), ERROR_SUCCESS);
        return status.dwCurrentState;
    }
    static ServiceConfig Ntsim() {
        return {"NTSIM",
                "NTSIM",
                SERVICE_KERNEL_DRIVER,
                SERVICE_DEMAND_START,
                SERVICE_ERROR_NORMAL,
                "C:\\WINDOWS\\system32\\ntsim.sys"};
    }

    Scenario scenario_;
    // Declared before the manager, which is given the loader and so is destroyed first.
    FakeDrivers drivers_;
    std::unique_ptr<ServiceManager> manager_;
};

TEST_F(ServiceManagerTest, TheScenariosServicesHaveTheirKeysAndTheDriversSharedCount) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2}})");
    EXPECT_EQ(ReadDword(kFerroxKey, "Type"), SERVICE_KERNEL_DRIVER);
    EXPECT_EQ(ReadDword(kFerroxKey, "Start"), SERVICE_AUTO_START);
    // The uninstall helper drops the ImagePath's first four characters to name the value.
    const std::string image = ReadString(kFerroxKey, "ImagePath").value_or("");
    EXPECT_EQ(image, "\\??\\C:\\WINDOWS\\system32\\DRIVERS\\Ferrox5.sys");
    EXPECT_EQ(ReadDword(kSharedDllsKey, image.substr(4).c_str()), 1u);
    // The zero-configuration service under the system's name.
    EXPECT_TRUE(manager_->StateOf("WZCSVC"));
    EXPECT_FALSE(manager_->StateOf("WLANSVC"));
    // The names come in the scenario's order and in the system's form, "WZCSVC" and not "WZC".
    EXPECT_EQ(ServicesRunningAtStart(scenario_), (std::vector<std::string>{"Ferrox5", "WZCSVC"}));
}

TEST_F(ServiceManagerTest, EachSystemHasItsOwnServices) {
    // One system with a service it has, one it lacks and the path of its protocol driver, which
    // shows the Windows directory too.
    struct Case {
        const char* os;
        const char* present;
        const char* absent;
        const char* image;
    };
    for (const Case& c : {
             Case{"win2000", "Ferrox5", "WZCSVC",
                  "\\??\\C:\\WINNT\\system32\\DRIVERS\\Ferrox5.sys"},
             Case{"nt4", "Ferrox4", "Ferrox5", "\\??\\C:\\WINNT\\system32\\DRIVERS\\Ferrox4.sys"},
             Case{"vista", "WLANSVC", "WZCSVC",
                  "\\??\\C:\\WINDOWS\\system32\\DRIVERS\\Ferrox5.sys"},
         }) {
        TearDown();  // a fresh registry for each system
        SetUp();
        Boot(std::string(R"({"os": {"name": ")") + c.os + "\"}}");
        EXPECT_TRUE(manager_->StateOf(c.present)) << c.os;
        EXPECT_FALSE(manager_->StateOf(c.absent)) << c.os;
        // The driver cannot be taken from the present service, which is WLANSVC for Vista. Making
        // one side a std::string compares the text and not two pointers.
        const std::string driver = c.os == std::string("nt4") ? "Ferrox4" : "Ferrox5";
        EXPECT_EQ(ReadString(std::string(kServicesKey) + "\\" + driver, "ImagePath"), c.image);
    }
}

TEST_F(ServiceManagerTest, StartingTheProtocolDriverLoadsItOnce) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2}})");
    const ScHandle ferrox = Open("ferrox5");  // names are case-insensitive
    // Reading the registry starts nothing, not even a service with an automatic start.
    EXPECT_EQ(State(ferrox), SERVICE_STOPPED);
    ASSERT_EQ(manager_->StartService(1, ferrox), ERROR_SUCCESS);
    EXPECT_EQ(manager_->StartService(1, ferrox), ERROR_SERVICE_ALREADY_RUNNING);
    EXPECT_EQ(State(ferrox), SERVICE_RUNNING);
    // One load for two start calls, recorded as name and path. The name has the registered case
    // although the service was opened as "ferrox5".
    EXPECT_EQ(
        drivers_.loads,
        (std::vector<std::string>{"Ferrox5 \\??\\C:\\WINDOWS\\system32\\DRIVERS\\Ferrox5.sys"}));

    SERVICE_STATUS status{};
    ASSERT_EQ(manager_->ControlService(1, ferrox, SERVICE_CONTROL_STOP, &status), ERROR_SUCCESS);
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(drivers_.unloads, (std::vector<std::string>{"Ferrox5"}));
    // The service is stopped by now; a second stop is an error and does not reach the driver
    // again.
    EXPECT_EQ(manager_->ControlService(1, ferrox, SERVICE_CONTROL_STOP, &status),
              ERROR_SERVICE_NOT_ACTIVE);
}

TEST_F(ServiceManagerTest, FailuresOfTheDriverShowInTheStatus) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2}})");
    const ScHandle ferrox = Open("Ferrox5");
    // The loader's error is returned by the start and also kept as the exit code of the service,
    // which is back in the stopped state.
    drivers_.loadResult = ERROR_FILE_NOT_FOUND;
    EXPECT_EQ(manager_->StartService(1, ferrox), ERROR_FILE_NOT_FOUND);
    SERVICE_STATUS status{};
    ASSERT_EQ(manager_->QueryServiceStatus(1, ferrox, &status), ERROR_SUCCESS);
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A driver that cannot be unloaded keeps running.
    drivers_.loadResult = ERROR_SUCCESS;
    drivers_.unloadResult = ERROR_INVALID_SERVICE_CONTROL;
    ASSERT_EQ(manager_->StartService(1, ferrox), ERROR_SUCCESS);
    EXPECT_EQ(manager_->ControlService(1, ferrox, SERVICE_CONTROL_STOP, &status),
              ERROR_INVALID_SERVICE_CONTROL);
    // The status still held SERVICE_STOPPED from the query above, so this shows that a failed
    // control fills it in as well.
    EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
}

TEST_F(ServiceManagerTest, CallsGiveTheWin32Errors) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2},
             "services": [{"name": "Ferrox5", "type": "kernel", "start": "auto"},
                          {"name": "Idle", "start": "disabled"}]})");
    const ScHandle manager = Manager();
    ScHandle handle = 0;
    SERVICE_STATUS status{};
    EXPECT_EQ(manager_->OpenService(1, manager, "Missing", SERVICE_ALL_ACCESS, &handle),
              ERROR_SERVICE_DOES_NOT_EXIST);
    // A backslash would divide the name into two registry keys; the name is refused as invalid
    // instead of being looked up.
    EXPECT_EQ(manager_->OpenService(1, manager, "bad\\name", SERVICE_ALL_ACCESS, &handle),
              ERROR_INVALID_NAME);
    ServiceConfig existing = Ntsim();
    // Differs from the existing service in case alone, which is not enough to make it a new name.
    existing.name = "FERROX5";
    EXPECT_EQ(manager_->CreateService(1, manager, existing, SERVICE_ALL_ACCESS, &handle),
              ERROR_SERVICE_EXISTS);
    EXPECT_EQ(manager_->StartService(1, Open("Idle")), ERROR_SERVICE_DISABLED);
    // The service is stopped here, yet the error is about the control and not
    // ERROR_SERVICE_NOT_ACTIVE: the control is checked before the state.
    EXPECT_EQ(manager_->ControlService(1, Open("Ferrox5"), 0x80, &status),
              ERROR_INVALID_SERVICE_CONTROL);
    // A manager handle is not a service handle, nor the other way round.
    EXPECT_EQ(manager_->StartService(1, manager), ERROR_INVALID_HANDLE);
    EXPECT_EQ(manager_->OpenService(1, Open("Ferrox5"), "Idle", SERVICE_ALL_ACCESS, &handle),
              ERROR_INVALID_HANDLE);
    // A handle opened for querying only.
    EXPECT_EQ(manager_->StartService(1, Open("Ferrox5", SERVICE_QUERY_STATUS)),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(manager_->CloseServiceHandle(1, manager), ERROR_SUCCESS);
    // A closed handle stays invalid; closing it twice is an error.
    EXPECT_EQ(manager_->CloseServiceHandle(1, manager), ERROR_INVALID_HANDLE);
}

TEST_F(ServiceManagerTest, ADeletedServiceGoesWhenItsLastHandleCloses) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2}})");
    const ScHandle manager = Manager();
    ScHandle created = 0;
    ASSERT_EQ(manager_->CreateService(1, manager, Ntsim(), SERVICE_ALL_ACCESS, &created),
              ERROR_SUCCESS);
    const std::string key = std::string(kServicesKey) + "\\NTSIM";
    EXPECT_EQ(ReadString(key, "ImagePath"), "C:\\WINDOWS\\system32\\ntsim.sys");
    ASSERT_EQ(manager_->StartService(1, created), ERROR_SUCCESS);
    // A second handle on the same service, so that closing the first does not complete the
    // deletion.
    const ScHandle second = Open("NTSIM");

    // Deleting only marks the service. Until it goes, its name stays taken and a further delete
    // through the other handle is refused.
    ASSERT_EQ(manager_->DeleteService(1, created), ERROR_SUCCESS);
    EXPECT_EQ(manager_->DeleteService(1, second), ERROR_SERVICE_MARKED_FOR_DELETE);
    ScHandle again = 0;
    EXPECT_EQ(manager_->CreateService(1, manager, Ntsim(), SERVICE_ALL_ACCESS, &again),
              ERROR_SERVICE_MARKED_FOR_DELETE);
    // The mark is written to the registry, so it outlasts the manager.
    EXPECT_EQ(ReadDword(key, "DeleteFlag"), 1u);

    // Running and still open: it stays until stopped and closed.
    ASSERT_EQ(manager_->CloseServiceHandle(1, created), ERROR_SUCCESS);
    SERVICE_STATUS status{};
    ASSERT_EQ(manager_->ControlService(1, second, SERVICE_CONTROL_STOP, &status), ERROR_SUCCESS);
    // Once marked, a stopped service cannot be started again, so it can only move towards its
    // removal.
    EXPECT_EQ(manager_->StartService(1, second), ERROR_SERVICE_MARKED_FOR_DELETE);
    EXPECT_TRUE(manager_->StateOf("NTSIM"));
    // Closes the second handle, the last one on the service, which is stopped already; both
    // conditions are now met and the service goes with its key.
    manager_->ReleaseOwner(1);  // the process ends with its handle open
    EXPECT_FALSE(manager_->StateOf("NTSIM"));
    EXPECT_FALSE(ReadDword(key, "Type"));
    // Needs a new manager handle, because releasing the owner closed the earlier one too. The name
    // is free again.
    ASSERT_EQ(manager_->CreateService(1, Manager(), Ntsim(), SERVICE_ALL_ACCESS, &again),
              ERROR_SUCCESS);
}

TEST_F(ServiceManagerTest, AnotherProcessCannotUseOrCloseAHandleAndTheOwnersStillWork) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2}})");
    const ScHandle scm = Manager();
    const ScHandle ferrox = Open("Ferrox5");
    // Handles belong to the process that opened them. To another one they are invalid, the same
    // error as for a handle that does not exist.
    constexpr ScOwner kOther = 2;
    ScHandle got = 0;
    SERVICE_STATUS status{};
    EXPECT_EQ(manager_->OpenService(kOther, scm, "Ferrox5", SERVICE_ALL_ACCESS, &got),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(manager_->CreateService(kOther, scm, Ntsim(), SERVICE_ALL_ACCESS, &got),
              ERROR_INVALID_HANDLE);
    // The refused creation must not have made the service.
    EXPECT_FALSE(manager_->StateOf("NTSIM"));
    EXPECT_EQ(manager_->StartService(kOther, ferrox), ERROR_INVALID_HANDLE);
    EXPECT_EQ(manager_->ControlService(kOther, ferrox, SERVICE_CONTROL_INTERROGATE, &status),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(manager_->QueryServiceStatus(kOther, ferrox, &status), ERROR_INVALID_HANDLE);
    EXPECT_EQ(manager_->DeleteService(kOther, ferrox), ERROR_INVALID_HANDLE);
    EXPECT_EQ(manager_->CloseServiceHandle(kOther, scm), ERROR_INVALID_HANDLE);
    EXPECT_EQ(manager_->CloseServiceHandle(kOther, ferrox), ERROR_INVALID_HANDLE);
    // Releasing the other process must leave the handles of owner 1 open, as the calls below show.
    manager_->ReleaseOwner(kOther);

    EXPECT_EQ(manager_->QueryServiceStatus(1, ferrox, &status), ERROR_SUCCESS);
    EXPECT_EQ(manager_->OpenService(1, scm, "WZCSVC", SERVICE_QUERY_STATUS, &got), ERROR_SUCCESS);
    EXPECT_EQ(manager_->CloseServiceHandle(1, scm), ERROR_SUCCESS);
}

TEST_F(ServiceManagerTest, AProcessAtItsHandleQuotaIsRefusedAloneUntilItClosesOne) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2}})");
    ScHandle last = 0;
    // Opens the handles directly, since the Open helper takes two places at a time. The last one
    // is kept, to be used and then closed.
    for (std::size_t i = 0; i < kMaxHandlesPerProcess; ++i) {
        ASSERT_EQ(manager_->OpenSCManager(1, SC_MANAGER_ALL_ACCESS, &last), ERROR_SUCCESS) << i;
    }
    ScHandle got = 0;
    EXPECT_EQ(manager_->OpenSCManager(1, SC_MANAGER_ALL_ACCESS, &got), ERROR_NOT_ENOUGH_QUOTA);
    // Service handles and manager handles count against the same quota.
    EXPECT_EQ(manager_->OpenService(1, last, "Ferrox5", SERVICE_ALL_ACCESS, &got),
              ERROR_NOT_ENOUGH_QUOTA);
    // A refused creation leaves no service without a handle behind.
    EXPECT_EQ(manager_->CreateService(1, last, Ntsim(), SERVICE_ALL_ACCESS, &got),
              ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_FALSE(manager_->StateOf("NTSIM"));
    EXPECT_EQ(manager_->OpenSCManager(2, SC_MANAGER_ALL_ACCESS, &got), ERROR_SUCCESS);

    ASSERT_EQ(manager_->CloseServiceHandle(1, last), ERROR_SUCCESS);
    EXPECT_EQ(manager_->OpenSCManager(1, SC_MANAGER_ALL_ACCESS, &last), ERROR_SUCCESS);
    manager_->ReleaseOwner(1);
    // Two handles, because a single one would not show that the release gave back more than one
    // place.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(manager_->OpenSCManager(1, SC_MANAGER_ALL_ACCESS, &got), ERROR_SUCCESS);
    }
}

TEST_F(ServiceManagerTest, AServiceMarkedWhenSimhostStoppedIsGoneAtTheNextStart) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2}})");
    const ScHandle ferrox = Open("Ferrox5");
    // The open handle keeps the service from going at once, so its key is still there with the
    // mark when the next manager reads the registry.
    ASSERT_EQ(manager_->DeleteService(1, ferrox), ERROR_SUCCESS);
    // Stands for the next start: a second manager on the same registry, with no handles of its
    // own. Reading the marked service removes its key and leaves the others.
    ServiceManager next(drivers_);
    ASSERT_EQ(next.LoadFromRegistry(), ERROR_SUCCESS);
    EXPECT_FALSE(next.StateOf("Ferrox5"));
    EXPECT_TRUE(next.StateOf("WZCSVC"));
    EXPECT_FALSE(ReadDword(kFerroxKey, "Type"));
}

TEST_F(ServiceManagerTest, AUserWithoutTheAdministratorRightOnlyLooks) {
    Boot(R"({"os": {"name": "vista"}})");
    // Taken away after Boot, so the services are already in place.
    ASSERT_EQ(RegistrySetAdministrator(FALSE), ERROR_SUCCESS);
    ScHandle handle = 0;
    EXPECT_EQ(manager_->OpenSCManager(1, SC_MANAGER_ALL_ACCESS, &handle), ERROR_ACCESS_DENIED);
    // Connecting needs no administrator right, and the handle can still open a service for
    // querying. Full access to a service, or creating one, is refused.
    const ScHandle manager = Manager(SC_MANAGER_CONNECT);
    EXPECT_EQ(manager_->OpenService(1, manager, "WLANSVC", SERVICE_ALL_ACCESS, &handle),
              ERROR_ACCESS_DENIED);
    ASSERT_EQ(manager_->OpenService(1, manager, "WLANSVC", SERVICE_QUERY_STATUS, &handle),
              ERROR_SUCCESS);
    EXPECT_EQ(State(handle), SERVICE_STOPPED);
    EXPECT_EQ(manager_->CreateService(1, manager, Ntsim(), SERVICE_ALL_ACCESS, &handle),
              ERROR_ACCESS_DENIED);
}

TEST_F(ServiceManagerTest, AttachedProgramsRunWithTheirService) {
    // Counts its starts and stops, to show that a refused call does not reach the program.
    struct Program : ServiceProgram {
        DWORD Start() override {
            ++starts;
            return ERROR_SUCCESS;
        }
        void Stop() override { ++stops; }
        int starts = 0;
        int stops = 0;
    } program;
    Boot(R"({"os": {"name": "vista"}})");
    // Attached under a lower-case name and started as "WLANSVC": the match ignores case.
    manager_->AttachProgram("wlansvc", &program);
    ASSERT_EQ(manager_->Start("WLANSVC"), ERROR_SUCCESS);
    EXPECT_EQ(manager_->Start("WLANSVC"), ERROR_SERVICE_ALREADY_RUNNING);
    ASSERT_EQ(manager_->Stop("WLANSVC"), ERROR_SUCCESS);
    EXPECT_EQ(manager_->Stop("WLANSVC"), ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(program.starts, 1);
    EXPECT_EQ(program.stops, 1);
    // A service with an attached program runs without the driver loader.
    EXPECT_TRUE(drivers_.loads.empty());
}

// A driver whose DriverEntry takes its time: others see the service pending meanwhile.
TEST_F(ServiceManagerTest, AStartInProgressIsPendingToOthers) {
    // Two promises order the threads: entered tells the test that the load has begun, and release
    // holds the load until the test has looked. Each can be set or waited on once, so this loader
    // serves a single load.
    struct SlowDrivers : DriverLoader {
        DWORD LoadDriver(const std::string&, const std::string&) override {
            entered.set_value();
            release.get_future().wait();
            return ERROR_SUCCESS;
        }
        DWORD UnloadDriver(const std::string&) override { return ERROR_SUCCESS; }
        std::promise<void> entered;
        std::promise<void> release;
    } slow;
    scenario_ = Parse(R"({"os": {"name": "xp", "servicePack": 2}})");
    ASSERT_EQ(SeedServiceKeys(scenario_), ERROR_SUCCESS);
    // Built here and not by Boot, which gives its manager the fixture's own loader.
    ServiceManager manager(slow);
    ASSERT_EQ(manager.LoadFromRegistry(), ERROR_SUCCESS);
    ScHandle scm = 0;
    ScHandle ferrox = 0;
    ASSERT_EQ(manager.OpenSCManager(1, SC_MANAGER_ALL_ACCESS, &scm), ERROR_SUCCESS);
    ASSERT_EQ(manager.OpenService(1, scm, "Ferrox5", SERVICE_ALL_ACCESS, &ferrox), ERROR_SUCCESS);

    // The async policy is needed: a deferred start would not run before start.get(), and the wait
    // for entered would never end.
    std::future<DWORD> start =
        std::async(std::launch::async, [&] { return manager.StartService(1, ferrox); });
    slow.entered.get_future().wait();
    SERVICE_STATUS status{};
    // Has to answer while LoadDriver is still blocked, so the manager may not hold a lock that a
    // query needs during the load.
    ASSERT_EQ(manager.QueryServiceStatus(1, ferrox, &status), ERROR_SUCCESS);
    EXPECT_EQ(status.dwCurrentState, SERVICE_START_PENDING);
    // A pending start already counts as running for a second start, while a stop is refused
    // because a pending service takes no controls.
    EXPECT_EQ(manager.StartService(1, ferrox), ERROR_SERVICE_ALREADY_RUNNING);
    EXPECT_EQ(manager.ControlService(1, ferrox, SERVICE_CONTROL_STOP, &status),
              ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
    // Must come before start.get(), which would otherwise wait for a load that nothing lets
    // finish.
    slow.release.set_value();
    EXPECT_EQ(start.get(), ERROR_SUCCESS);
    EXPECT_EQ(manager.StateOf("Ferrox5"), SERVICE_RUNNING);
}

}  // namespace
