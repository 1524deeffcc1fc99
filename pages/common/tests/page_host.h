// Runs one page of the tabbed view as the program does: on a user-interface thread of the manual
// clock, created on the tab control of the form view's dialog (130) inside a popup frame, and
// placed where the view places it. Tests read the controls through the automation and advance
// the clock; work that must run on the page's thread goes through Run.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "afx/controls/automation.h"
#include "afx/controls/dialog_manager.h"
#include "afxcmn.h"
#include "afxwin.h"
#include "page_dialog.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"
#include "win32/clock.h"
#include "win32/tests/thread_helpers.h"

namespace pages_testing {

class PageHost {
  public:
    // The page area of the view's fixed client, as the view's layout leaves it.
    static constexpr RECT kPageRect{2, 25, 2 + 431, 25 + 313};

    PageHost(win32::ManualClock& clock, std::function<CPageDialog*()> make) : clock(clock) {
        module = win32::RegisterResourceBundle(RavlanResources());
        AfxSetResourceHandle(module);
        thread = win32::testing::StartThread([this, make] {
            threadId = GetCurrentThreadId();
            Build(make);
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0) {
                if (message.hwnd == nullptr && message.message == kRunMessage) {
                    (*reinterpret_cast<std::function<void()>*>(message.lParam))();
                    continue;
                }
                // The dialog manager sees the keys first, as the view's pre-translation does.
                if (page && page->m_hWnd != nullptr && IsDialogMessageA(page->m_hWnd, &message)) {
                    continue;
                }
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            TearDown();
        });
        clock.RunUntilIdle();
    }
    ~PageHost() {
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        clock.RunUntilIdle();
        win32::testing::Join(thread);
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
    }
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Runs `work` on the page's thread and waits for it.
    void Run(std::function<void()> work) {
        PostThreadMessageA(threadId, kRunMessage, 0, reinterpret_cast<LPARAM>(&work));
        clock.RunUntilIdle();
    }
    // Starts `work` on the page's thread and returns at once; the flag is set when it has ended.
    // For work that waits for a simulated computer's answers, or in a modal loop for a person:
    // both look idle to the manual clock before the work is done.
    std::shared_ptr<std::atomic<bool>> Start(std::function<void()> work) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        started.push_back(std::make_unique<std::function<void()>>([work, done] {
            work();
            done->store(true);
        }));
        PostThreadMessageA(threadId, kRunMessage, 0,
                           reinterpret_cast<LPARAM>(started.back().get()));
        return done;
    }
    // Waits in real time, bounded, for started work to end, letting the clock run what is due.
    bool WaitFor(const std::shared_ptr<std::atomic<bool>>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done->load()) {
            clock.RunUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        clock.RunUntilIdle();
        return true;
    }
    bool RunToEnd(std::function<void()> work) { return WaitFor(Start(std::move(work))); }
    HWND Control(int id) const { return afx::FindControl(PageWindow(), id); }
    HWND PageWindow() const { return page ? page->m_hWnd : nullptr; }
    CPageDialog* Page() const { return page.get(); }
    HWND TabsWindow() const { return tabs.m_hWnd; }
    BOOL created = FALSE;

  private:
    static constexpr UINT kRunMessage = WM_APP + 0x301;

    void Build(const std::function<CPageDialog*()>& make) {
        win32::DialogResource frameResource;
        frameResource.caption = "Page host";
        frameResource.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        frameResource.cx = 360;
        frameResource.cy = 215;
        frame = afx::CreateDialogWindow(module, frameResource, nullptr, false);
        const auto* form = win32::FindDialogResource(module, MAKEINTRESOURCEA(IDD_CONTROLSET_FORM));
        view = afx::CreateDialogWindow(module, *form, frame, true);
        ShowWindow(view, SW_SHOW);
        viewObject.Attach(view);
        tabs.Attach(GetDlgItem(view, IDC_PAGE_TABS));
        page.reset(make());
        created = page->CreatePage(&viewObject, &tabs);
        if (created) {
            page->MoveWindow(&kPageRect);
            page->ShowWindow(SW_SHOW);
        }
    }
    void TearDown() {
        if (page && page->m_hWnd != nullptr) {
            page->DestroyWindow();
        }
        page.reset();
        tabs.Detach();
        viewObject.Detach();
        DestroyWindow(frame);
    }

    win32::ManualClock& clock;
    HINSTANCE module = nullptr;
    HANDLE thread = nullptr;
    std::atomic<DWORD> threadId{0};
    HWND frame = nullptr;
    HWND view = nullptr;
    CWnd viewObject;
    CTabCtrl tabs;
    std::unique_ptr<CPageDialog> page;
    std::vector<std::unique_ptr<std::function<void()>>> started;
};

}  // namespace pages_testing
