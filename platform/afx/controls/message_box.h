// Message boxes as windows the automation and tests can read and answer, and the hook unit tests
// install to record a box's text and pick its answer without a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "afx/controls/control_messages.h"

namespace afx {

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
};

// Answers a box with a button id (IDOK, IDYES, ...), or 0 to let it open as a window.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

// Installs `hook` for every thread of the process for the scope's life.
class MessageBoxHookScope {
  public:
    explicit MessageBoxHookScope(MessageBoxHook hook);
    ~MessageBoxHookScope();
    MessageBoxHookScope(const MessageBoxHookScope&) = delete;
    MessageBoxHookScope& operator=(const MessageBoxHookScope&) = delete;

  private:
    MessageBoxHook previous;
};

// What an open message box shows.
struct MessageBoxView {
    HWND window = nullptr;
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // ids, left to right
};

// The message boxes open in this process, newest first.
std::vector<HWND> OpenMessageBoxes();
bool ReadMessageBox(HWND box, MessageBoxView* view);
// Presses the box's button `id` as a person would; false when the box has no such button.
bool AnswerMessageBox(HWND box, int id);

// The id of the static that holds a message box's text.
inline constexpr int kMessageBoxTextId = 0xFFFF;

}  // namespace afx
