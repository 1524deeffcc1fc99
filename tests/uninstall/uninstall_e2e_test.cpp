// The uninstall helper end to end on the built-in computer (XP SP2, the protocol driver's file
// used by this product alone): `uninst UninstInitialize` loads libravlanu.so by path, and the
// running utility and the tray program's window close, the tray keeping its Run entry, and the
// driver's service is gone. Real clock, bounded waits.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>

#include "process_helpers.h"
#include "testing/eventually.h"

namespace {

using nlohmann::json;
using testing_support::Eventually;
using namespace std::chrono_literals;

// Fixture that gives each test its own computer and keeps track of the programs started on it.
// Tests start programs with Start, poll the computer's state through Titles and Services, and
// collect exit codes with Ended before they read the output files.
class UninstallEndToEnd : public ::testing::Test {
  protected:
    // Runs even when an ASSERT ends a test early, so a program that Ended has not collected is
    // killed here and then reaped. This happens before the fixture's members are destroyed, so
    // these programs are gone before their computer.
    void TearDown() override {
        for (pid_t pid : started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The program path becomes argv[0], ahead of args. Output goes to name.out and name.err in the
    // computer's directory, so programs of one test need different names to keep their files
    // apart.
    pid_t Start(const std::string& program, const std::string& name,
                std::vector<std::string> args = {}) {
        args.insert(args.begin(), program);
        const pid_t pid =
            demotest::Spawn(args, Path(name + ".out"), Path(name + ".err"), computer.Environment());
        started.insert(pid);
        return pid;
    }
    // Waits for a started program to end; its exit code, -1 past the limit.
    int Ended(pid_t pid, std::chrono::milliseconds limit = 30s) {
        const int code = demotest::WaitFor(pid, limit);
        started.erase(pid);
        return code;
    }
    std::string Path(const std::string& name) const { return computer.directory + "/" + name; }
    // When the command fails the set is empty, so a caller that polls just tries again. An entry
    // without a title counts as "".
    std::set<std::string> Titles() {
        std::set<std::string> titles;
        const demotest::Ran windows = computer.Ui({"windows", "--json"});
        if (windows.code == 0) {
            for (const json& entry : json::parse(windows.out)) {
                titles.insert(entry.value("title", ""));
            }
        }
        return titles;
    }
    // Names stay in the order the status lists them, which the check of the first entry relies on.
    // Output that is not JSON, or lacks "services", throws and fails the test.
    std::vector<std::string> Services() {
        std::vector<std::string> names;
        const demotest::Ran status =
            computer.Run({SIMHOST_BIN, "--dir", computer.directory, "status", "--json"});
        const json parsed = json::parse(status.out);
        for (const json& service : parsed.at("services")) {
            names.push_back(service.at("name"));
        }
        return names;
    }

    demotest::TempComputer computer;
    // Processes not yet waited for: Start adds them, Ended takes them out, TearDown kills the
    // rest.
    std::set<pid_t> started;
};

TEST_F(UninstallEndToEnd, InitializeClosesTheProgramsAndRemovesTheUnsharedDriver) {
    ASSERT_TRUE(computer.started) << computer.directory;
    const pid_t ravlan = Start(RAVLAN_BIN, "ravlan", {"--headless"});
    const pid_t tray = Start(TRAY_STANDIN_BIN, "tray");
    // Both windows must exist before the helper runs, or it would find nothing to close and the
    // exit checks below would prove nothing.
    ASSERT_TRUE(Eventually(
        [&] {
            const std::set<std::string> titles = Titles();
            return titles.count("Halvo Ravlan") && titles.count("Skylet");
        },
        30s))
        << demotest::ReadFile(Path("ravlan.err")) << demotest::ReadFile(Path("tray.err"));
    // Shows the service is there beforehand; without this the loop at the end would also pass on a
    // computer that never had it.
    EXPECT_EQ(Services()[0], "Ferrox5");

    const pid_t uninst = Start(UNINST_BIN, "uninst", {"--json", "UninstInitialize"});
    ASSERT_EQ(Ended(uninst, 60s), 0) << demotest::ReadFile(Path("uninst.err"));
    EXPECT_EQ(json::parse(demotest::ReadFile(Path("uninst.out"))),
              json::parse(R"({"export": "UninstInitialize", "result": 0})"));
    EXPECT_EQ(Ended(ravlan), 0) << demotest::ReadFile(Path("ravlan.err"));
    EXPECT_EQ(Ended(tray), 0);
    // The whole output is compared, so a second close message or a wParam of 1 ("close 1") would
    // fail here.
    EXPECT_EQ(demotest::ReadFile(Path("tray.out")), "ready\nclose 0\n");
    for (const std::string& name : Services()) {
        EXPECT_NE(name, "Ferrox5");
    }
}

// The tray program itself: told to close by the helper, it ends as the utility does.
TEST_F(UninstallEndToEnd, InitializeClosesTheRealTrayProgram) {
    ASSERT_TRUE(computer.started) << computer.directory;
    const pid_t ravlan = Start(RAVLAN_BIN, "ravlan", {"--headless"});
    const pid_t skylet = Start(SKYLET_BIN, "skylet", {"--headless"});
    ASSERT_TRUE(Eventually(
        [&] {
            const std::set<std::string> titles = Titles();
            return titles.count("Halvo Ravlan") && titles.count("Skylet");
        },
        30s))
        << demotest::ReadFile(Path("ravlan.err")) << demotest::ReadFile(Path("skylet.err"));
    const pid_t uninst = Start(UNINST_BIN, "uninst", {"UninstInitialize"});
    ASSERT_EQ(Ended(uninst, 60s), 0) << demotest::ReadFile(Path("uninst.err"));
    EXPECT_EQ(Ended(ravlan), 0) << demotest::ReadFile(Path("ravlan.err"));
    EXPECT_EQ(Ended(skylet), 0) << demotest::ReadFile(Path("skylet.err"));
}

TEST_F(UninstallEndToEnd, WithNothingRunningTheProgramsStopStillWaitsASecond) {
    ASSERT_TRUE(computer.started) << computer.directory;
    // Taken before the helper is spawned, so the measured time includes its start-up. Only a lower
    // bound is checked; the upper one is the 60 s limit of Ended.
    const auto start = std::chrono::steady_clock::now();
    const pid_t uninst = Start(UNINST_BIN, "uninst", {"STOPRUNNINGRavlan"});
    ASSERT_EQ(Ended(uninst, 60s), 0) << demotest::ReadFile(Path("uninst.err"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    // Without --json the helper prints its result as a plain text line.
    EXPECT_EQ(demotest::ReadFile(Path("uninst.out")), "result 0\n");
}

}  // namespace
