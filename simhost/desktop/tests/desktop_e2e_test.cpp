// The desktop end to end: a real simhost in a temporary directory, a real program of its own
// (desktop_test_client) and this test as a second program, each with its socket connection.
// Messages cross both ways (a send that calls back into the waiting sender included), names
// agree, power broadcasts and tray clicks arrive, and a program killed with SIGKILL takes its
// window and icon with it and frees a sender that waited on it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "simclient/desktop_control.h"
#include "simclient/sim_desktop.h"
#include "simclient/simhost_process.h"
#include "simhost/daemon/lifecycle.h"
#include "testing/eventually.h"
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/window.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A desktop_test_client with its stdout read line by line.
class ClientProgram {
  public:
    explicit ClientProgram(const std::string& title) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string program = DESKTOP_TEST_CLIENT;
        std::string name = title;
        char* argv[] = {program.data(), name.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output = fds[0];
    }
    ~ClientProgram() {
        Kill();
        ::close(output);
    }

    // The next line it printed, waiting at most 10 s of real time (it is another process).
    std::optional<std::string> NextLine() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            if (const auto end = buffered.find('\n'); end != std::string::npos) {
                std::string line = buffered.substr(0, end);
                buffered.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd one{output, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&one, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[256];
            const ssize_t n = ::read(output, chunk, sizeof(chunk));
            if (n <= 0) {
                return std::nullopt;
            }
            buffered.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void Kill() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = 0;
        }
    }

  private:
    pid_t pid = 0;
    int output = -1;
    std::string buffered;
};

LRESULT TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 3) {
        return lParam * 2;  // the client's call back while we wait for it
    }
    if (message == WM_POWERBROADCAST) {
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

using testing_support::Eventually;

class DesktopEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/simhost-desktop-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        ::setenv("SIMHOST_DIR", directory.c_str(), 1);
        ::setenv("SIMHOST_BIN", DESKTOP_SIMHOST_BIN, 1);
        simclient::ConnectOptions options;
        options.directory = directory;
        simclient::ConnectResult connected = simclient::ConnectToSimhost(options);
        ASSERT_TRUE(connected.connection) << connected.error;
        connection = connected.connection;
        std::string why;
        std::shared_ptr<simclient::SimDesktop> desktop =
            simclient::SimDesktop::Attach(connection, &why);
        ASSERT_TRUE(desktop) << why;
        scope.emplace(std::move(desktop));
    }
    void TearDown() override {
        scope.reset();
        connection.reset();
        simhost::StopSimhost(directory);
        std::filesystem::remove_all(directory);
    }

    std::string directory;
    std::shared_ptr<simclient::Connection> connection;
    std::optional<win32::DesktopScope> scope;
};

TEST_F(DesktopEndToEndTest, TwoProgramsTalkThroughTheDesktop) {
    ClientProgram client("desktop-e2e-client");
    const std::optional<std::string> ready = client.NextLine();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(ready->starts_with("ready ")) << *ready;
    EXPECT_EQ(ready->substr(6), std::to_string(RegisterWindowMessageA("desktoptestmessage")));

    const HWND other = FindWindowA(nullptr, "desktop-e2e-client");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SendMessageA(other, WM_USER + 1, 1, 0x9A), 0x9B);
    EXPECT_EQ(SendMessageA(other, RegisterWindowMessageA("DesktopTestMessage"), 0, 0), 0x5EED);

    // The client calls back into our window while we wait for its answer.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TestWindowProcedure;
    windowClass.lpszClassName = "DesktopE2eTest";
    RegisterClassA(&windowClass);
    const HWND own = CreateWindowExA(0, "DesktopE2eTest", "desktop-e2e-test", WS_OVERLAPPEDWINDOW,
                                     0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(SendMessageA(other, WM_USER + 2, 0, 5), 5 * 2 + 100);

    const std::optional<std::uint32_t> reached = simclient::PowerResume(*connection);
    ASSERT_TRUE(reached);
    EXPECT_EQ(*reached, 2u);  // the client's window and ours
    EXPECT_EQ(client.NextLine(), "power 7");

    EXPECT_EQ(SendMessageA(other, WM_USER + 4, 0, 0), TRUE);  // the client adds its icon
    const auto icons = simclient::ListNotificationIcons(*connection);
    ASSERT_TRUE(icons);
    ASSERT_EQ(icons->size(), 1u);
    EXPECT_EQ(icons->front().id, 120u);
    EXPECT_EQ(icons->front().tip, "Wireless");
    EXPECT_EQ(
        simclient::ClickNotificationIcon(*connection, icons->front().owner, 120, WM_LBUTTONDOWN),
        0u);
    EXPECT_EQ(client.NextLine(), "tray 120 513");
    DestroyWindow(own);
}

TEST_F(DesktopEndToEndTest, AKilledProgramTakesItsWindowAndIconAndFreesItsSender) {
    ClientProgram client("desktop-e2e-doomed");
    ASSERT_TRUE(client.NextLine());
    const HWND other = FindWindowA(nullptr, "desktop-e2e-doomed");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(SendMessageA(other, WM_USER + 4, 0, 0), TRUE);

    std::promise<std::pair<LRESULT, DWORD>> outcome;
    std::thread sender([&] {
        SetLastError(0);
        const LRESULT result = SendMessageA(other, WM_USER + 6, 0, 0);  // never answered
        outcome.set_value({result, GetLastError()});
    });
    EXPECT_EQ(client.NextLine(), "hanging");
    client.Kill();

    auto ended = outcome.get_future();
    ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
    const auto [result, error] = ended.get();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    sender.join();
    EXPECT_EQ(FindWindowA(nullptr, "desktop-e2e-doomed"), nullptr);
    EXPECT_TRUE(Eventually([&] { return simclient::ListNotificationIcons(*connection)->empty(); }));
}

}  // namespace
