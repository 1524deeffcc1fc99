// Automation between two simulated processes through the in-process transport: a request
// reaches the provider of the window's process on its automation thread, a reply longer than a
// frame arrives whole, and a process that goes away mid-request answers the asker.
#include <gtest/gtest.h>

#include <future>

#include "ddk/kernel.h"
#include "iowindow/io_window.h"
#include "simclient/automation_client.h"
#include "simclient/sim_desktop.h"
#include "simhost/daemon/in_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/desktop/desktop_service.h"
#include "win32/errors.h"
#include "win32/file_status.h"

namespace simclient {
namespace {

// A window handle of process A's own; no window needs to exist for the provider to be asked.
const HWND kOwnWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x40));

class AutomationClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        a = Connect(201);
        b = Connect(202);
        std::string why;
        desktop = SimDesktop::Attach(a, &why);
        ASSERT_TRUE(desktop) << why;
        desktop->AddTopLevel(win32::DesktopWindow{kOwnWindow, "Served", "#32770", 201, 1});
        window = desktopwire::GlobalWindow(desktop->Tag(), 0x40);
    }

    std::shared_ptr<Connection> Connect(pid_t pid) {
        return simhost::ConnectInProcess(endpoint, iowindow::IoWindow::Create(1 << 16), pid, {},
                                         shared);
    }

    Kernel kernel;
    simhost::IoManagerEndpoint endpoint{kernel};
    std::shared_ptr<simhost::DesktopService> shared = std::make_shared<simhost::DesktopService>();
    std::shared_ptr<Connection> a;
    std::shared_ptr<Connection> b;
    std::shared_ptr<SimDesktop> desktop;
    std::uint64_t window = 0;
};

TEST_F(AutomationClientTest, TheOwnersProviderAnswersAndALongReplyArrivesWhole) {
    // Not served yet: the window is there, its program does not answer.
    EXPECT_EQ(Automate(*b, window, "{}").error, static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    std::string whole;
    for (int i = 0; whole.size() < 3 * kAutomationPartBytes + 5; ++i) {
        whole += std::to_string(i) + ",";
    }
    std::atomic<HWND> askedWindow{nullptr};
    std::string why;
    auto server = AutomationServer::Start(
        a,
        [&](HWND target, const std::string& request) {
            askedWindow = target;
            return request == "long" ? AutomationReplyText{0, whole}
                                     : AutomationReplyText{ERROR_INVALID_FUNCTION, "no " + request};
        },
        &why);
    ASSERT_TRUE(server) << why;

    const AutomationReplyText reply = Automate(*b, window, "long");
    EXPECT_EQ(reply.error, 0u);
    EXPECT_EQ(reply.text, whole);
    EXPECT_EQ(askedWindow.load(), kOwnWindow);  // the process's own handle

    const AutomationReplyText refused = Automate(*b, window, "fly");
    EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(refused.text, "no fly");
    EXPECT_EQ(Automate(*b, window, std::string(kAutomationPartBytes + 1, 'x')).error,
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(AutomationClientTest, AProcessThatEndsMidRequestAnswersTheAsker) {
    std::promise<void> asked;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::string why;
    auto server = AutomationServer::Start(
        a,
        [&](HWND, const std::string&) {
            asked.set_value();
            released.wait();
            return AutomationReplyText{0, "too late"};
        },
        &why);
    ASSERT_TRUE(server) << why;
    auto answer = std::async(std::launch::async, [&] { return Automate(*b, window, "dump"); });
    asked.get_future().wait();
    a->Close();  // as the process's exit would
    const AutomationReplyText reply = answer.get();
    EXPECT_EQ(reply.error, static_cast<DWORD>(ERROR_BROKEN_PIPE));
    EXPECT_TRUE(reply.text.empty());  // from simhost, not a broken link of the asker's
    release.set_value();
}

}  // namespace
}  // namespace simclient
