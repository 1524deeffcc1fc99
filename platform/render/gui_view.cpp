#include "render/gui_view.h"

#include <FL/Fl.H>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <future>
#include <vector>

#include "afx/controls/automation.h"
#include "afx/controls/message_box.h"
#include "afx/menu_input.h"
#include "render/gui_display.h"
#include "render/input_runner.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace render {

namespace {

constexpr double kRedrawInterval = 0.2;  // seconds

// The windows a person sees of the program: the main window, then the shown windows it owns
// (its dialogs, directly or through others) and the open message boxes, bottom first.
std::vector<HWND> ShownWindows(HWND mainWindow) {
    struct Search {
        HWND main;
        std::vector<HWND> found;
    } search{mainWindow, {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* search = reinterpret_cast<Search*>(context);
            if (IsWindow(window) == FALSE || IsWindowVisible(window) == FALSE) {
                return TRUE;
            }
            for (HWND owner = GetWindow(window, GW_OWNER); owner != nullptr;
                 owner = GetWindow(owner, GW_OWNER)) {
                if (owner == search->main) {
                    search->found.push_back(window);
                    break;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    std::vector<HWND> shown = {mainWindow};
    // EnumWindows lists topmost first.
    shown.insert(shown.end(), search.found.rbegin(), search.found.rend());
    const std::vector<HWND> boxes = afx::OpenMessageBoxes();
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box) {
        if (std::find(shown.begin(), shown.end(), *box) == shown.end()) {
            shown.push_back(*box);
        }
    }
    return shown;
}

}  // namespace

GuiView::GuiView() = default;

GuiView::~GuiView() {
    Stop();
}

bool GuiView::Start(HWND window) {
    if (thread.joinable()) {
        return false;
    }
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        return false;
    }
    mainWindow = window;
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    thread = std::thread([this, &opened] { Run([&opened](bool ok) { opened.set_value(ok); }); });
    if (!result.get()) {
        thread.join();
        ::close(wake);
        wake = -1;
        return false;
    }
    inputThread = std::thread([this] { Inputs(); });
    return true;
}

void GuiView::Stop() {
    if (!thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(inputMutex);
        stopping = true;
    }
    inputWake.notify_all();
    const std::uint64_t one = 1;
    (void)::write(wake, &one, sizeof one);
    thread.join();
    if (inputThread.joinable()) {
        inputThread.join();
    }
    ::close(wake);
    wake = -1;
}

void GuiView::Run(std::function<void(bool)> started) {
    // FLTK would end the process when the display cannot be opened; asked first, the program
    // goes on with another renderer.
    const bool opened = OpenGuiDisplay();
    started(opened);
    if (!opened) {
        return;
    }
    UseClassicLook();
    Fl::add_fd(wake, FL_READ, OnWake, this);
    Fl::add_timeout(0, OnTick, this);
    while (!stopping) {
        Fl::wait(1e6);
    }
    Fl::remove_timeout(OnTick, this);
    Fl::remove_fd(wake);
    windows.clear();
    Fl::flush();
    CloseGuiDisplay();
}

void GuiView::OnWake(int descriptor, void* view) {
    std::uint64_t count = 0;
    (void)::read(descriptor, &count, sizeof count);
    auto* self = static_cast<GuiView*>(view);
    if (!self->stopping) {
        self->Refresh();
    }
}

void GuiView::OnTick(void* view) {
    auto* self = static_cast<GuiView*>(view);
    self->Refresh();
    Fl::repeat_timeout(kRedrawInterval, OnTick, view);
}

void GuiView::Refresh() {
    std::vector<HWND> shown;
    if (IsWindow(mainWindow)) {
        shown = ShownWindows(mainWindow);
        if (IsWindowVisible(mainWindow) == FALSE) {
            // A hidden main window (Skylet's) shows only what it opens: its popup menus.
            shown.erase(shown.begin());
        }
    }
    for (auto entry = windows.begin(); entry != windows.end();) {
        if (std::find(shown.begin(), shown.end(), entry->first) == shown.end()) {
            entry = windows.erase(entry);
        } else {
            ++entry;
        }
    }
    const bool mainWaits = !shown.empty() && IsWindowEnabled(mainWindow) == FALSE;
    for (const HWND window : shown) {
        Scene scene = ReadScene(window);
        const auto found = windows.find(window);
        if (found != windows.end()) {
            found->second->Update(std::move(scene));
            continue;
        }
        auto created = std::make_unique<GuiWindow>(*this, std::move(scene));
        // A message box, or a dialog its disabled owner waits on, stays above the program's
        // other windows and takes the person's input from them.
        afx::MessageBoxView box;
        if (window != mainWindow && (mainWaits || afx::ReadMessageBox(window, &box))) {
            created->set_modal();
        }
        created->xclass(program_invocation_short_name);
        created->show();
        windows.emplace(window, std::move(created));
    }
}

void GuiView::Queue(std::function<void()> task) {
    std::lock_guard lock(inputMutex);
    inputs.push_back(std::move(task));
    inputWake.notify_one();
}

void GuiView::Inputs() {
    std::unique_lock lock(inputMutex);
    for (;;) {
        inputWake.wait(lock, [&] { return stopping || !inputs.empty(); });
        if (stopping) {
            return;
        }
        const std::function<void()> task = std::move(inputs.front());
        inputs.pop_front();
        lock.unlock();
        task();
        const std::uint64_t one = 1;
        (void)::write(wake, &one, sizeof one);  // the screen follows at once
        lock.lock();
    }
}

void GuiView::Act(HWND top, KeyAction action) {
    Queue([top, action = std::move(action)] { GiveAction(top, action); });
}

void GuiView::Key(HWND top, KeyPress key) {
    // Decided on what the window shows once the input before it took effect.
    Queue(
        [top, key = std::move(key)] { GiveAction(top, DecideKey(afx::DescribeWindow(top), key)); });
}

void GuiView::ChooseMenuCommand(HWND top, UINT command) {
    Queue([top, command] {
        if (afx::ChooseMenuCommand(top, command)) {
            WaitForPostedInput(top, 1);
        }
    });
}

void GuiView::Close(HWND top) {
    Queue([top, main = mainWindow] {
        if (top == main) {
            PostMessageA(top, WM_CLOSE, 0, 0);
        } else if (afx::PressKey(top, VK_ESCAPE)) {
            // A dialog or a message box closes as its Cancel does.
            WaitForPostedInput(top, 3);
        }
    });
}

}  // namespace render
