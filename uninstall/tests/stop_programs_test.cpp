// Closing the suite's programs and removing the protocol driver at uninstall time: the windows
// the helper looks for get their close messages, the wait is a second whoever is there, and the
// driver's service goes only when its file is this product's alone, on the systems that name it.
#include <gtest/gtest.h>

#include <vector>

#include "uninstall_fixture.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::pair<std::string, UINT>>* received = nullptr;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (received != nullptr && message >= 0xC000) {
        char title[64] = {};
        GetWindowTextA(window, title, sizeof(title));
        received->emplace_back(title, message);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class StopProgramsTest : public UninstallTest {
  protected:
    void SetUp() override { received = &messages; }
    void TearDown() override {
        received = nullptr;
        UninstallTest::TearDown();
    }
    // Runs the export on a thread that has the named windows (stand-ins of the tray program's
    // and the utility's, which get sent messages on their own thread).
    std::chrono::nanoseconds RunWithWindows(const std::vector<std::string>& titles,
                                            const std::function<void()>& call) {
        return RunOnClock([&] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = RecordingProc;
            windowClass.lpszClassName = "RavlanuTestWindow";
            RegisterClassA(&windowClass);
            std::vector<HWND> windows;
            for (const std::string& title : titles) {
                windows.push_back(CreateWindowExA(0, "RavlanuTestWindow", title.c_str(), WS_POPUP,
                                                  0, 0, 10, 10, nullptr, nullptr, nullptr,
                                                  nullptr));
            }
            call();
            for (HWND window : windows) {
                DestroyWindow(window);
            }
        });
    }

    std::vector<std::pair<std::string, UINT>> messages;
};

const char* const kXp = R"({"os": {"name": "xp", "servicePack": 2}})";

TEST_F(StopProgramsTest, BothProgramsAreAskedToCloseAndTheWaitIsOneSecond) {
    Boot(kXp);
    Load();
    LONG result = -1;
    const auto took = RunWithWindows({"Skylet", "Halvo Ravlan", "Other"}, [&] {
        result = STOPRUNNINGRavlan(nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(took, 1000ms);
    const std::vector<std::pair<std::string, UINT>> expected = {
        {"Skylet", RegisterWindowMessageA("CloseExitSkylet")},
        {"Halvo Ravlan", RegisterWindowMessageA("CloseExitRavlan")}};
    EXPECT_EQ(messages, expected);
}

TEST_F(StopProgramsTest, WithNeitherRunningTheHelperStillWaitsASecond) {
    Boot(kXp);
    Load();
    LONG result = -1;
    EXPECT_EQ(RunOnClock([&] { result = UninstInitialize(nullptr, nullptr, 0); }), 1000ms);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(UninstUnInitialize(nullptr, nullptr, 0), 0);
}

TEST_F(StopProgramsTest, TheDriverGoesOnlyWhenNoOtherProductUsesItsFile) {
    struct Case {
        const char* os;
        const char* driver;
        const char* count;  // the scenario's sharedDlls; "null" leaves the value out
        bool removed;
    } cases[] = {
        {R"({"name": "xp", "servicePack": 2})", "Ferrox5", "2", false},
        {R"({"name": "xp", "servicePack": 2})", "Ferrox5", "1", true},
        {R"({"name": "win2000"})", "Ferrox5", "0", true},
        {R"({"name": "nt4"})", "Ferrox4", "1", true},
        {R"({"name": "nt4"})", "Ferrox4", "3", false},
        {R"({"name": "xp", "servicePack": 2})", "Ferrox5", "null", true},
        // Other versions name no driver service: nothing is stopped.
        {R"({"name": "vista"})", "Ferrox5", "1", false},
        {R"({"name": "win7"})", "Ferrox5", "0", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.os) + " " + each.driver + " count " + each.count);
        // A second file with a count keeps the SharedDLLs key there when the driver's has none.
        Boot(std::string(R"({"os": )") + each.os + R"(, "services": [
              {"name": ")" +
             each.driver + R"(", "type": "kernel", "start": "auto",
               "running": true, "sharedDlls": )" +
             each.count + R"(},
              {"name": "Other", "type": "kernel", "sharedDlls": 1}]})");
        Load();
        ASSERT_EQ(ServiceState(each.driver), std::optional<DWORD>(SERVICE_RUNNING));
        RunOnClock([] { UninstInitialize(nullptr, nullptr, 0); });
        if (each.removed) {
            EXPECT_EQ(ServiceState(each.driver), std::nullopt);
        } else {
            EXPECT_EQ(ServiceState(each.driver), std::optional<DWORD>(SERVICE_RUNNING));
        }
        Shutdown();
    }
}

TEST_F(StopProgramsTest, WithoutTheSharedDllsKeyTheDriverStays) {
    Boot(R"({"os": {"name": "xp", "servicePack": 2}, "services": [
          {"name": "Ferrox5", "type": "kernel", "start": "auto", "running": true,
           "sharedDlls": null}]})");
    Load();
    RunOnClock([] { UninstInitialize(nullptr, nullptr, 0); });
    EXPECT_EQ(ServiceState("Ferrox5"), std::optional<DWORD>(SERVICE_RUNNING));
}

}  // namespace
