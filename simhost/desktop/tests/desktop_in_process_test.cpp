// Two simulated processes in one test, each with its own connection (the in-process transport)
// to one desktop, and its windows on threads of its own: messages sent and posted between them,
// registered messages, a process's exit, the notification area through Shell_NotifyIcon, the
// foreground window and power broadcasts, all through the ordinary Win32 calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "ddk/kernel.h"
#include "iowindow/io_window.h"
#include "simclient/desktop_control.h"
#include "simclient/sim_desktop.h"
#include "simhost/daemon/in_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/desktop/desktop_service.h"
#include "win32/errors.h"
#include "win32/messages.h"
#include "win32/shell_notify.h"
#include "win32/sync.h"
#include "win32/thread.h"
#include "win32/window.h"

namespace simhost {
namespace {

using simclient::SimDesktop;

// Which simulated process the calling thread belongs to; threads of the real test process that
// belong to none (the transport's own) use the first.
thread_local SimDesktop* routed = nullptr;

// One real process plays several: each thread's window calls go to its own process's desktop.
class RoutedDesktop final : public win32::Desktop {
  public:
    // The fallback is a plain pointer and isn't owned: the fixture's process A must outlive this
    // object, which is why TearDown drops the scope before the fixture's members go.
    explicit RoutedDesktop(SimDesktop* fallback) : fallback(fallback) {}

    // Like the other overrides this forwards to the desktop picked by Of(), so the answer, handle
    // numbers included, is the one the calling thread's process would get.
    UINT RegisterMessageName(std::string_view name) override {
        return Of().RegisterMessageName(name);
    }
    void AddTopLevel(const win32::DesktopWindow& window) override { Of().AddTopLevel(window); }
    void SetTitle(HWND window, std::string_view title) override { Of().SetTitle(window, title); }
    void RemoveTopLevel(HWND window) override { Of().RemoveTopLevel(window); }
    HWND FindTopLevel(const std::optional<std::string>& className,
                      const std::optional<std::string>& title) override {
        return Of().FindTopLevel(className, title);
    }
    std::vector<win32::DesktopWindow> TopLevelWindows() override { return Of().TopLevelWindows(); }
    bool SetForeground(HWND window) override { return Of().SetForeground(window); }
    HWND Foreground() override { return Of().Foreground(); }
    BOOL PostToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        return Of().PostToOtherProcess(window, message, wParam, lParam);
    }
    // The wait happens inside the routed desktop on the calling thread; timeout and result pass
    // through untouched.
    bool SendToOtherProcess(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            std::chrono::nanoseconds timeout, LRESULT& result) override {
        return Of().SendToOtherProcess(window, message, wParam, lParam, timeout, result);
    }
    BOOL NotifyIcon(DWORD operation, const win32::NotifyIconEntry& icon) override {
        return Of().NotifyIcon(operation, icon);
    }
    std::vector<win32::NotifyIconEntry> NotifyIcons() override { return Of().NotifyIcons(); }
    BOOL ClickNotifyIcon(HWND owner, UINT id, UINT mouseMessage) override {
        return Of().ClickNotifyIcon(owner, id, mouseMessage);
    }

  private:
    // Chosen anew for each call, so a test can assign routed between two Win32 calls and go on as
    // the other process. A new std::thread starts with its own null routed and lands on the
    // fallback until it sets one.
    SimDesktop& Of() { return routed != nullptr ? *routed : *fallback; }
    SimDesktop* fallback;
};

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// The handler sits in the window's user data, which is filled in only after CreateWindowExA
// returns. Messages that arrive during creation therefore find null and take the default path.
// Since -1 means "not mine", a handler can't use -1 as a real answer.
LRESULT TestProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (handler != nullptr && *handler) {
        if (const LRESULT result = (*handler)(window, message, wParam, lParam); result != -1) {
            return result;
        }
    }
    // Reached when the handler passes on WM_DESTROY. The quit message ends a UiWindow's loop; for
    // a window made on the test's own thread it stays in that thread's queue instead.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The static's initializer runs once per test program, so the fixture's tests and OwnDesktopTest
// can all call this without registering the class name twice. Later calls report the first
// outcome.
bool RegisterTestClass() {
    static const ATOM registered = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = TestProcedure;
        windowClass.lpszClassName = "DesktopTestWindow";
        return RegisterClassA(&windowClass);
    }();
    return registered != 0;
}

// A top-level window on a thread of a simulated process, running its message loop. The handler
// answers -1 for "not mine".
class UiWindow {
  public:
    // The handler is moved into its member before the thread starts, since the thread takes that
    // member's address. The constructor returns once the window exists and can be addressed by
    // other threads.
    UiWindow(SimDesktop* process, std::string title, Handler handler)
        : handler(std::move(handler)) {
        std::promise<HWND> made;
        thread = std::thread([&, process, title] {
            // Must come before CreateWindowExA: the desktop that learns of the window is picked by
            // the creating thread, and without this line B's windows would be entered as process
            // A's.
            routed = process;
            const HWND window =
                CreateWindowExA(0, "DesktopTestWindow", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0,
                                100, 100, nullptr, nullptr, nullptr, nullptr);
            // Stored before the promise is fulfilled, so a message sent as soon as the constructor
            // returns already finds the handler. The window keeps a pointer into this object,
            // which therefore must stay where it is.
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&this->handler));
            made.set_value(window);
            MSG message;
            // GetMessageA gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the
            // loop on both.
            while (GetMessageA(&message, nullptr, 0, 0) > 0) {
                DispatchMessageA(&message);
            }
        });
        // Blocks until the new thread has created its window. If creation failed, own is null,
        // because the promise carries whatever CreateWindowExA returned.
        own = made.get_future().get();
    }
    // WM_CLOSE reaches DefWindowProcA, which destroys the window; WM_DESTROY then posts the quit
    // that ends the loop, and join returns. A handler that answers either message itself, or is
    // still blocked, makes the join hang. Variables a handler captures by reference must be
    // declared before the UiWindow, so that they outlive its thread.
    ~UiWindow() {
        PostMessageA(own, WM_CLOSE, 0, 0);
        thread.join();
    }
    HWND Own() const { return own; }

  private:
    Handler handler;
    std::thread thread;
    HWND own = nullptr;
};

// What one simulated process holds. The members are built up in this order by Start and destroyed
// in reverse, so the desktop lets go before the connection it was attached to.
struct SimProcess {
    std::shared_ptr<iowindow::IoWindow> window;
    std::shared_ptr<simclient::Connection> connection;
    std::shared_ptr<SimDesktop> desktop;
};

class DesktopInProcessTest : public ::testing::Test {
  protected:
    // Both processes are attached before the routing desktop is installed, because it needs A's
    // desktop as its fallback. The process ids 101 and 102 are what the shared desktop reports as
    // owners; the tray test checks for 102.
    void SetUp() override {
        ASSERT_TRUE(RegisterTestClass());
        a = Start(101);
        b = Start(102);
        scope.emplace(std::make_shared<RoutedDesktop>(a.desktop.get()));
        routed = a.desktop.get();  // the test's own thread is process A
    }
    // routed is thread-local and outlives the fixture, so it is cleared before the desktops it
    // could point to are destroyed. The scope goes next, while A, its fallback, still exists.
    void TearDown() override {
        routed = nullptr;
        scope.reset();
    }

    // Passing the same shared service to both calls is what puts the two connections on one
    // desktop. The attach is checked with EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value; after a failure the desktop is null.
    SimProcess Start(pid_t pid) {
        SimProcess process;
        process.window = iowindow::IoWindow::Create(1 << 16);
        process.connection = ConnectInProcess(endpoint, process.window, pid, {}, shared);
        std::string why;
        process.desktop = SimDesktop::Attach(process.connection, &why);
        EXPECT_TRUE(process.desktop) << why;
        return process;
    }

    // Declaration order matters here: the kernel, endpoint and shared desktop come before the
    // processes that use them and so are destroyed after them.
    Kernel kernel;
    IoManagerEndpoint endpoint{kernel};
    std::shared_ptr<DesktopService> shared = std::make_shared<DesktopService>();
    SimProcess a;
    SimProcess b;
    std::optional<win32::DesktopScope> scope;
};

TEST_F(DesktopInProcessTest, ASendToAnotherProcessRunsOnItsWindowThreadAndReturnsItsResult) {
    // Stays 0 unless the handler runs, so the first check on it below proves that it ran and the
    // second that it ran on another thread than the sender's.
    std::atomic<DWORD> ranOn{0};
    std::promise<LPARAM> posted;
    // The two lParam values tell the send from the post: 0x9A is answered with 0x9A * 2 = 0x134,
    // 0x9B fulfils the promise. Anything else, WM_CLOSE included, goes on to the default
    // procedure.
    UiWindow skylet(b.desktop.get(), "Skylet", [&](HWND, UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_USER + 1 && lParam == 0x9A) {
            ranOn = GetCurrentThreadId();
            return lParam * 2;
        }
        if (message == WM_USER + 1 && lParam == 0x9B) {
            posted.set_value(lParam);
            return LRESULT{0};
        }
        return LRESULT{-1};
    });

    const HWND found = FindWindowA(nullptr, "Skylet");
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, skylet.Own());  // the desktop's handle, not B's own number
    EXPECT_EQ(FindWindowA(nullptr, "skylet"), nullptr);
    EXPECT_EQ(SendMessageA(found, WM_USER + 1, 1, 0x9A), 0x9A * 2);
    EXPECT_NE(ranOn.load(), 0u);
    EXPECT_NE(ranOn.load(), GetCurrentThreadId());

    EXPECT_TRUE(PostMessageA(found, WM_USER + 1, 1, 0x9B));
    // A post returns before the message is handled, so the test waits on the promise rather than
    // reading a variable straight away.
    EXPECT_EQ(posted.get_future().get(), 0x9B);

    // B sees its own window by its own handle.
    routed = b.desktop.get();
    EXPECT_EQ(FindWindowA(nullptr, "Skylet"), skylet.Own());
    routed = a.desktop.get();
}

TEST_F(DesktopInProcessTest, RegisteredMessagesAgreeAcrossProcesses) {
    // Each name is registered first by one process and then, in other letter case, by the other:
    // this one from A to B, the second from B to A.
    const UINT inA = RegisterWindowMessageA("CheckRavlanIsRunning");
    routed = b.desktop.get();
    const UINT inB = RegisterWindowMessageA("checkravlanisrunning");
    const UINT other = RegisterWindowMessageA("CloseExitRavlan");
    routed = a.desktop.get();
    EXPECT_EQ(inA, inB);
    EXPECT_GE(inA, 0xC000u);
    EXPECT_NE(other, inA);
    EXPECT_EQ(RegisterWindowMessageA("CLOSEEXITRAVLAN"), other);
}

TEST_F(DesktopInProcessTest, TwoProcessesSendingToEachOtherBothGetTheirAnswers) {
    // Each window, asked by the test, sends to the other process's window and waits; each
    // answers the other's send while it waits for its own.
    std::promise<void> bothSending;
    // Shared, because both window threads wait on the same signal.
    std::shared_future<void> go = bothSending.get_future().share();
    std::atomic<int> waiting{0};
    // The returned handler copies other and answer, since peer's parameters are gone by the time a
    // message arrives; the gate and the counter are the test's locals and are taken by reference.
    const auto peer = [&](const char* other, LRESULT answer) {
        return [&, other, answer](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == WM_USER + 10) {
                // The atomic increment gives the value 2 to just one thread, so the promise is
                // fulfilled once. Without this gate one send could finish before the other starts,
                // and the crossing would go untested.
                if (++waiting == 2) {
                    bothSending.set_value();
                }
                go.wait();
                return SendMessageA(FindWindowA(nullptr, other), WM_USER + 11, 0, 0);
            }
            return message == WM_USER + 11 ? answer : -1;
        };
    };
    // The number is what the window answers, not what it receives. Asking left makes it send to
    // right, which answers 11; asking right makes it send to left, which answers 22.
    UiWindow left(a.desktop.get(), "left", peer("right", 22));
    UiWindow right(b.desktop.get(), "right", peer("left", 11));

    // SendMessageA blocks its caller, so a second thread is needed to have both questions under
    // way at once.
    std::thread kickRight([&] {
        routed = a.desktop.get();
        EXPECT_EQ(SendMessageA(FindWindowA(nullptr, "right"), WM_USER + 10, 0, 0), 22);
    });
    EXPECT_EQ(SendMessageA(left.Own(), WM_USER + 10, 0, 0), 11);
    kickRight.join();

    // A send that calls back into the waiting sender's own window.
    UiWindow caller(b.desktop.get(), "caller", [&](HWND, UINT message, WPARAM, LPARAM) {
        return message == WM_USER + 12
                   ? SendMessageA(FindWindowA(nullptr, "callee"), WM_USER + 13, 0, 0) + 1
                   : LRESULT{-1};
    });
    // The callee is this thread's own window: the test thread runs B's send while it waits.
    HWND callee = CreateWindowExA(0, "DesktopTestWindow", "callee", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                                  10, nullptr, nullptr, nullptr, nullptr);
    // This handler is a local and the window holds its address, so the window has to be destroyed
    // before the test returns.
    Handler answers = [](HWND, UINT message, WPARAM, LPARAM) {
        return message == WM_USER + 13 ? LRESULT{41} : LRESULT{-1};
    };
    SetWindowLongPtrA(callee, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answers));
    // Traced: the test thread sends to caller and waits; B's thread sends to callee, which runs on
    // the waiting test thread and answers 41; caller adds 1 and the test gets 42.
    EXPECT_EQ(SendMessageA(FindWindowA(nullptr, "caller"), WM_USER + 12, 0, 0), 42);
    DestroyWindow(callee);
    MSG drain;
    // DestroyWindow ran TestProcedure on this thread, which posted a quit message. It is taken out
    // here so that a later read of this thread's queue doesn't meet it.
    PeekMessageA(&drain, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(DesktopInProcessTest, AnExitedProcessTakesItsWindowsAndItsSendersGetAnError) {
    win32::EventObject release(true, false);
    std::promise<void> hanging;
    UiWindow hung(b.desktop.get(), "Halvo Ravlan", [&](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_USER + 20) {
            // Signals from inside the handler, so the connection is closed when the send is known
            // to be running in B and not just on its way.
            hanging.set_value();
            win32::Waitable* objects[] = {&release};
            win32::WaitForObjects(objects, win32::WaitType::Any, win32::kNoTimeout);
            return LRESULT{1};
        }
        return LRESULT{-1};
    });
    const HWND window = FindWindowA(nullptr, "Halvo Ravlan");
    ASSERT_NE(window, nullptr);

    std::promise<std::pair<LRESULT, DWORD>> outcome;
    std::thread sender([&] {
        routed = a.desktop.get();
        // The last error belongs to the thread, so it is cleared and read on the sending thread.
        // Clearing it means that the value seen afterwards was set by this send.
        SetLastError(0);
        const LRESULT result = SendMessageA(window, WM_USER + 20, 0, 0);
        outcome.set_value({result, GetLastError()});
    });
    hanging.get_future().wait();
    b.connection->Close();  // the process ends while A waits on its window

    const auto [result, error] = outcome.get_future().get();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    sender.join();
    EXPECT_EQ(FindWindowA(nullptr, "Halvo Ravlan"), nullptr);
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(window, WM_USER + 1, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Returns 0 at once although B's window thread is still blocked in its handler: the dead
    // handle is refused before that thread is involved.
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 0);
    // Lets the blocked handler return. Otherwise the window thread would not get to the WM_CLOSE
    // from hung's destructor, and its join would wait forever.
    release.Set();
}

TEST_F(DesktopInProcessTest, TrayIconsLiveOnTheDesktopAndAClickReachesTheirOwner) {
    std::promise<std::pair<WPARAM, LPARAM>> clicked;
    UiWindow tray(b.desktop.get(), "Skylet", [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_USER + 1) {
            clicked.set_value({wParam, lParam});
            return LRESULT{0};
        }
        return LRESULT{-1};
    });
    // The calls below act as B, because data.hWnd holds B's own handle number for the window.
    routed = b.desktop.get();
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof(data);
    data.hWnd = tray.Own();
    data.uID = 120;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_USER + 1;
    data.hIcon = reinterpret_cast<HICON>(120);
    std::snprintf(data.szTip, sizeof(data.szTip), "Wireless Utility");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    // The same window and id are already present, so a second add fails.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    // With NIF_ICON alone, the change replaces the picture (120 becomes 121) and leaves the tip as
    // it was; the list read by A below shows both.
    data.uFlags = NIF_ICON;
    data.hIcon = reinterpret_cast<HICON>(121);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    // One byte less than the smallest accepted record, so the call is refused before it can change
    // the icon.
    data.cbSize = NOTIFYICONDATAA_V1_SIZE - 1;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));
    data.cbSize = 488;  // the record's size as the 32-bit programs give it
    routed = a.desktop.get();

    // Another process (the control interface) sees the icon and clicks it.
    const auto icons = simclient::ListNotificationIcons(*a.connection);
    ASSERT_TRUE(icons);
    ASSERT_EQ(icons->size(), 1u);
    EXPECT_EQ(icons->front().icon, 121u);
    EXPECT_EQ(icons->front().tip, "Wireless Utility");
    EXPECT_EQ(icons->front().pid, 102u);
    // The owner comes from the list and is the desktop's handle for the window, not the number B
    // used when it added the icon. The returned 0 is the success code.
    EXPECT_EQ(
        simclient::ClickNotificationIcon(*a.connection, icons->front().owner, 120, WM_LBUTTONDOWN),
        0u);
    const auto [wParam, lParam] = clicked.get_future().get();
    EXPECT_EQ(wParam, 120u);
    EXPECT_EQ(lParam, static_cast<LPARAM>(WM_LBUTTONDOWN));

    routed = b.desktop.get();
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));
    routed = a.desktop.get();
    EXPECT_TRUE(simclient::ListNotificationIcons(*a.connection)->empty());
}

TEST_F(DesktopInProcessTest, PowerResumeReachesEveryTopLevelWindowAndForegroundCrosses) {
    std::atomic<int> resumed{0};
    // One handler serves three windows on three threads, hence the atomic counter.
    const auto onPower = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_POWERBROADCAST && wParam == PBT_APMRESUMESUSPEND) {
            ++resumed;
            return TRUE;
        }
        return -1;
    };
    UiWindow one(a.desktop.get(), "one", onPower);
    UiWindow two(b.desktop.get(), "two", onPower);
    UiWindow three(b.desktop.get(), "three", onPower);

    const auto reached = simclient::PowerResume(*a.connection);
    ASSERT_TRUE(reached);
    EXPECT_EQ(*reached, 3u);
    // Read without waiting: PowerResume comes back after the windows have answered, and the
    // handler counts before it answers.
    EXPECT_EQ(resumed.load(), 3);

    const HWND two_ = FindWindowA(nullptr, "two");
    EXPECT_TRUE(SetForegroundWindow(two_));
    // One foreground window, two numbers: A gets the desktop's handle for it, while B, asked
    // below, gets its own.
    EXPECT_EQ(GetForegroundWindow(), two_);
    routed = b.desktop.get();
    EXPECT_EQ(GetForegroundWindow(), two.Own());
    routed = a.desktop.get();
    SetLastError(0);
    // A made-up handle that no process here has a window for.
    EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(0x7FFF00000020ull)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// A process on its own desktop (no simhost) keeps its icons the same way, so the tray's own
// tests need no simulated computer.
TEST(OwnDesktopTest, ShellNotifyIconWorksOnAProcesssOwnDesktop) {
    win32::DesktopScope scope(win32::MakeInProcessDesktop());
    ASSERT_TRUE(RegisterTestClass());
    const HWND owner = CreateWindowExA(0, "DesktopTestWindow", "tray", 0, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = 7;
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = WM_APP + 3;
    std::u16string tip = u"Signal \u00e9";
    // Copies no terminator; the zeroed record supplies it.
    std::copy(tip.begin(), tip.end(), data.szTip);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    const auto icons = win32::CurrentDesktop().NotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    // The tip is kept as UTF-8: the single UTF-16 unit 0x00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(icons[0].tip, "Signal \xC3\xA9");

    EXPECT_TRUE(win32::CurrentDesktop().ClickNotifyIcon(owner, 7, WM_RBUTTONUP));
    MSG message{};
    // The click is posted to the owner's queue. The window belongs to this thread, which runs no
    // loop, so the test fetches the message itself.
    ASSERT_TRUE(PeekMessageA(&message, owner, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_APP + 3);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(message.lParam, static_cast<LPARAM>(WM_RBUTTONUP));
    EXPECT_FALSE(win32::CurrentDesktop().ClickNotifyIcon(owner, 8, WM_RBUTTONUP));

    DestroyWindow(owner);  // its icons go with it
    EXPECT_TRUE(win32::CurrentDesktop().NotifyIcons().empty());
}

}  // namespace
}  // namespace simhost
