// The Config page against an in-process CE device on the manual clock: the page on a
// user-interface thread of its own, inside the form view's tab control (a PageTabCtrl) beside
// stand-ins for the other three pages, slot 0 bound to one adapter as the device selection binds
// it, message boxes answered and recorded, and the adapter's sets read from its trace.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adapter_parms.h"
#include "afx/controls/automation.h"
#include "afx/controls/dialog_manager.h"
#include "afx/controls/message_box.h"
#include "ce_adapter_slot.h"
#include "ce_computer.h"
#include "ce_config_page.h"
#include "kestrin_ids.h"
#include "page_tab_ctrl.h"
#include "ravlance_ids.h"
#include "ravlance_resources.h"
#include "uio_requests.h"
#include "win32/tests/thread_helpers.h"
#include "win32/window_table.h"

namespace ce_config_testing {

inline constexpr UINT kStandInPage = 9000;
inline constexpr UINT kSurveyStandIn = 9002;

// Tabs 0 and 3: counts the Status page's timer ticks the Config page asks for.
class StandInPage : public CCePage {
  public:
    explicit StandInPage(UINT id) : CCePage(id) {}
    std::atomic<int> statusTicks{0};

  protected:
    afx_msg void OnTimer(UINT_PTR id) {
        if (id == 1) {
            ++statusTicks;
        }
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(StandInPage, CCePage)
ON_WM_TIMER()
END_MESSAGE_MAP()

// RavlanCE's bundle with two small pages for the neighbours: the Site Survey stand-in has the
// "Join Network" button (the dialog's OK) that the mode radios switch.
inline std::shared_ptr<win32::ResourceBundle> TestResources() {
    auto bundle = RavlanCeResources();
    win32::DialogResource page;
    page.id = kStandInPage;
    page.style = WS_CHILD | DS_CONTROL;
    page.cx = 352;
    page.cy = 180;
    bundle->dialogs.push_back(page);
    page.id = kSurveyStandIn;
    page.items = {{IDOK, "BUTTON", "Join Network", WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 60, 14, {}}};
    bundle->dialogs.push_back(page);
    return bundle;
}

// An adapter of the maker on the CE device, with the scenario's other keys (`more`).
inline std::string Adapter(const char* model, const std::string& more = "") {
    return R"({"model": ")" + std::string(model) +
           R"(", "mac": "00:0A:1B:2C:3D:4E", "deviceName": "AXCE1")" + more + "}";
}

// The scenario keys of an adapter whose requests of `oid` ("0x" and eight digits) all fail.
inline std::string Failing(const std::string& oid) {
    return R"(, "faults": {"fail": [")" + oid + "\"]}";
}

inline std::string Hex(ULONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

class CeConfigPageTest : public CeComputer {
  protected:
    void SetUp() override {
        module = win32::RegisterResourceBundle(TestResources());
        AfxSetResourceHandle(module);
    }
    void TearDown() override {
        Close();
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
        CeComputer::TearDown();
    }

    // Boots the device, binds slot 0 to AXCE1 as the device selection does, and opens the page.
    void Open(const std::string& scenario, ULONG adapterId = AdapterIdAX10) {
        Boot(scenario);
        InitializeCeAdapterSlots();
        CeAdapterSlot& slot = CeAdapterSlots[0];
        slot.present = 1;
        std::memcpy(slot.deviceName, u"AXCE1", sizeof(u"AXCE1"));
        slot.adapterId = adapterId;
        UioHandle = UioOpen();
        ASSERT_NE(UioHandle, INVALID_HANDLE_VALUE);
        thread = win32::testing::StartThread([this] {
            threadId = GetCurrentThreadId();
            Build();
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0) {
                if (message.hwnd == nullptr && message.message == kRunMessage) {
                    (*reinterpret_cast<std::function<void()>*>(message.lParam))();
                    continue;
                }
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            Destroy();
        });
        clock->RunUntilIdle();
        ASSERT_NE(page.m_hWnd, nullptr);
        start = LastSequence();
    }
    void Close() {
        if (thread == nullptr) {
            return;
        }
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        clock->RunUntilIdle();
        win32::testing::Join(thread);
        thread = nullptr;
        UioClose(UioHandle);
        UioHandle = INVALID_HANDLE_VALUE;
    }

    // Runs `work` on the page's thread and waits, in real time, for it to end: its requests
    // wait for the simulated computer, which looks idle to the manual clock meanwhile.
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
    template <class Done>
    bool Until(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            clock->RunUntilIdle();
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        clock->RunUntilIdle();
        return true;
    }
    bool Run(std::function<void()> work) {
        auto done = Start(std::move(work));
        return Until([&] { return done->load(); });
    }
    // The slot shown and applied, as the shell's posted apply after a refresh does.
    bool RefreshAndApply() {
        return Run([this] {
            page.RefreshConfigPage();
            page.ApplySettings();
        });
    }
    // Ends this case's computer and page, for the next case of a table.
    void Reopen() {
        TearDown();
        SetUp();
    }
    // A person's click on a control of the page.
    bool Click(int id) {
        bool clicked = false;
        return Run([&] { clicked = afx::ClickControl(Control(id)); }) && clicked;
    }
    HWND Control(int id) { return afx::FindControl(page.m_hWnd, id); }
    afx::ControlSnapshot Describe(int id) { return afx::DescribeWindow(Control(id)); }
    std::vector<std::string> Items(int id) {
        std::vector<std::string> texts;
        for (const auto& row : Describe(id).items) {
            texts.push_back(row.empty() ? "" : row[0]);
        }
        return texts;
    }
    std::string Selected(int id) {
        const afx::ControlSnapshot list = Describe(id);
        if (list.selection.empty() || list.selection[0] < 0 ||
            static_cast<size_t>(list.selection[0]) >= list.items.size()) {
            return "<none>";
        }
        return list.items[static_cast<size_t>(list.selection[0])][0];
    }
    // The window table is read with its mutex held: the page's thread makes windows meanwhile.
    std::vector<HWND> WindowsOfTheThread() {
        win32::WindowLock lock = win32::LockWindows();
        return win32::WindowsOfThread(threadId);
    }
    // The visible top-level window of the page's thread with this title (a modal dialog; the
    // page's button of that name is a child).
    HWND Window(const std::string& title) {
        for (HWND window : WindowsOfTheThread()) {
            if (win32::WindowTextOf(window) == title && IsWindowVisible(window) &&
                (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0) {
                return window;
            }
        }
        return nullptr;
    }

    ULONGLONG LastSequence() {
        const auto entries = computer->Trace().Snapshot().entries;
        return entries.empty() ? 0 : entries.back().sequence;
    }
    // The requests AXCE1 received since the page opened (or the last call): "OID=value" for a
    // 32-bit set, "OID[length]" for other sets, "?OID" for a query.
    std::vector<std::string> Requests(bool queries = false) {
        std::vector<std::string> requests;
        for (const TraceEntry& entry : TraceOf("AXCE1")) {
            if (entry.sequence <= start) {
                continue;
            }
            start = entry.sequence;
            if (entry.type != TraceRequestType::Set) {
                if (queries) {
                    requests.push_back("?" + Hex(entry.oid));
                }
                continue;
            }
            if (entry.length == 4 && entry.data.size() == 4) {
                ULONG value = 0;
                std::memcpy(&value, entry.data.data(), 4);
                requests.push_back(Hex(entry.oid) + "=" + std::to_string(value));
            } else {
                requests.push_back(Hex(entry.oid) + "[" + std::to_string(entry.length) + "]");
            }
        }
        return requests;
    }
    // The data of the last set of `oid`.
    std::vector<BYTE> LastSetData(NDIS_OID oid) {
        std::vector<BYTE> data;
        for (const TraceEntry& entry : TraceOf("AXCE1")) {
            if (entry.type == TraceRequestType::Set && entry.oid == oid) {
                data.assign(entry.data.begin(), entry.data.end());
            }
        }
        return data;
    }
    std::vector<std::string> Boxes() {
        std::lock_guard hold(mutex);
        return std::exchange(boxes, {});
    }
    std::string Parm(const char16_t* name) {
        ULONG value = 0;
        return ReadAdapterParm(u"AXCE1", name, &value, 0xFFFFFFFF) ? std::to_string(value)
                                                                   : "<none>";
    }

    CCeConfigPage page;
    StandInPage statusPage{kStandInPage};
    CCePage surveyPage{kSurveyStandIn};
    CCePage statisticPage{kStandInPage};
    PageTabCtrl tabs;
    ULONGLONG start = 0;

  private:
    static constexpr UINT kRunMessage = WM_APP + 0x301;

    void Build() {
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
        const struct {
            CCePage* page;
            const char* title;
        } pages[] = {{&statusPage, "Status"},
                     {&page, "Config"},
                     {&surveyPage, "Site Survey"},
                     {&statisticPage, "Statistic"}};
        int index = 0;
        for (const auto& entry : pages) {
            entry.page->CreatePage(&viewObject, &tabs);
            tabs.AddTab(entry.page, entry.title, index++);
        }
        page.ShowWindow(SW_SHOW);
    }
    void Destroy() {
        for (CCePage* each : {static_cast<CCePage*>(&statusPage), static_cast<CCePage*>(&page),
                              &surveyPage, &statisticPage}) {
            if (each->m_hWnd != nullptr) {
                each->DestroyWindow();
            }
        }
        tabs.Detach();
        viewObject.Detach();
        DestroyWindow(frame);
    }

    HINSTANCE module = nullptr;
    HANDLE thread = nullptr;
    std::atomic<DWORD> threadId{0};
    HWND frame = nullptr;
    HWND view = nullptr;
    CWnd viewObject;
    std::vector<std::unique_ptr<std::function<void()>>> started;
    std::mutex mutex;
    std::vector<std::string> boxes;
    afx::MessageBoxHookScope hook{[this](const afx::MessageBoxRequest& box) {
        std::lock_guard hold(mutex);
        boxes.push_back(box.text);
        return IDOK;
    }};
};

}  // namespace ce_config_testing
