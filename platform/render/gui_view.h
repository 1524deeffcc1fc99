// The graphical renderer: a program on a desktop shows its main window, and the dialogs and
// message boxes it opens, as windows of their own, drawn with FLTK from the models and redrawn
// when what they would draw changes (five times a second at most, and at once after a person's
// input). Clicks and keys become the same input the automation and the text view give.
//
// It runs on a thread of its own, with FLTK's loop: the program's threads keep their own
// message loops (nested modal ones included) and never wait for it. A person's input is given
// from a further thread, in order, so a handler that opens a modal window holds neither the
// screen nor the person's next click. That thread wakes FLTK's loop through an eventfd
// (Fl::add_fd) when it has given an input, so the screen follows at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "render/gui_window.h"
#include "render/renderer.h"

namespace render {

class GuiView final : public Renderer, public GuiInput {
  public:
    GuiView();
    ~GuiView() override;

    // False when the display cannot be opened.
    bool Start(HWND mainWindow) override;
    void Stop() override;

  private:
    void Run(std::function<void(bool)> started);
    void Refresh();
    static void OnWake(int descriptor, void* view);
    static void OnTick(void* view);
    void Inputs();
    void Queue(std::function<void()> task);

    void Act(HWND top, KeyAction action) override;
    void Key(HWND top, KeyPress key) override;
    void ChooseMenuCommand(HWND top, UINT command) override;
    void Close(HWND top) override;

    HWND mainWindow = nullptr;
    int wake = -1;  // an eventfd: input given, or stop
    std::atomic<bool> stopping{false};
    std::map<HWND, std::unique_ptr<GuiWindow>> windows;  // the renderer's thread's alone
    std::mutex inputMutex;
    std::condition_variable inputWake;
    std::deque<std::function<void()>> inputs;
    std::thread thread;
    std::thread inputThread;
};

}  // namespace render
