// The text view: a program in a terminal without a display shows its main window's model as
// text, redrawn when the model changes (five times a second at most), and takes a person's keys
// (text_input.h). While a message box of the program is open, the box is drawn below the window
// and the keys go to it. The main window's menu bar is a line under its caption; F10 opens it
// as a list of its commands (text_menu.h).
//
// It runs on a thread of its own that reads the terminal and the models; the program's threads
// never wait for it, and its input never waits for a handler (input_runner.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/renderer.h"
#include "render/text_input.h"

namespace render {

class TextView final : public Renderer {
  public:
    // `input` and `output` are the terminal's descriptors; the view closes `output` when it
    // owns it.
    explicit TextView(int input = 0, int output = 1, bool ownsOutput = false);
    ~TextView() override;

    bool Start(HWND mainWindow) override;
    void Stop() override;

  private:
    void Run();
    // The key thread: each key is decided and given in turn.
    void Keys();
    void Queue(std::vector<KeyPress> pressed);
    // A key for the main window's menu: F10 opens it, and while it is open every key is its.
    // False when the key is not the menu's.
    bool MenuKey(const KeyPress& key);
    // The window the keys go to: the newest message box, else the main window.
    HWND KeyWindow() const;
    std::vector<std::string> Picture(int width, int height) const;
    void Draw(const std::vector<std::string>& lines);

    const int input;
    const int output;
    const bool ownsOutput;
    HWND mainWindow = nullptr;
    std::atomic<bool> stopping{false};
    int wake[2] = {-1, -1};  // Stop writes here so the reader stops waiting
    bool terminalSaved = false;
    std::string savedTerminal;  // the termios the view found, restored on Stop
    std::mutex keysMutex;
    std::condition_variable keysWake;
    std::deque<KeyPress> keys;
    mutable std::mutex menuMutex;
    bool menuOpen = false;  // the key thread opens and closes it, the drawing reads it
    int menuSelected = -1;
    std::thread thread;
    std::thread keyThread;
};

}  // namespace render
