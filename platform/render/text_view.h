// The text view: a program in a terminal without a display shows its main window's model as
// text, redrawn when the model changes (five times a second at most), and takes a person's keys
// (text_input.h). While a message box of the program is open, the box is drawn below the window
// and the keys go to it.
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
    // `input` and `output` are the terminal's descriptors.
    explicit TextView(int input = 0, int output = 1);
    ~TextView() override;

    bool Start(HWND mainWindow) override;
    void Stop() override;

  private:
    void Run();
    // The key thread: each key is decided and given in turn.
    void Keys();
    void Queue(std::vector<KeyPress> pressed);
    // The window the keys go to: the newest message box, else the main window.
    HWND KeyWindow() const;
    std::vector<std::string> Picture(int width) const;
    void Draw(const std::vector<std::string>& lines);

    const int input;
    const int output;
    HWND mainWindow = nullptr;
    std::atomic<bool> stopping{false};
    int wake[2] = {-1, -1};  // Stop writes here so the reader stops waiting
    bool terminalSaved = false;
    std::string savedTerminal;  // the termios the view found, restored on Stop
    std::mutex keysMutex;
    std::condition_variable keysWake;
    std::deque<KeyPress> keys;
    std::thread thread;
    std::thread keyThread;
};

}  // namespace render
