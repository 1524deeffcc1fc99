#include "render/text_view.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "afx/controls/message_box.h"
#include "afx/menu_input.h"
#include "render/input_runner.h"
#include "render/text_input.h"
#include "render/text_layout.h"
#include "render/text_menu.h"
#include "simclient/computer_life.h"

namespace render {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

void WriteAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n <= 0) {
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

// Leaves the alternate screen, shows the cursor and gives the terminal back the mode the view
// found (`saved`: a termios, empty when there was none).
void RestoreTerminal(int input, int output, const std::string& saved) {
    WriteAll(output, "\x1b[?25h\x1b[?1049l");
    if (saved.size() == sizeof(termios)) {
        termios mode{};
        std::memcpy(&mode, saved.data(), sizeof mode);
        ::tcsetattr(input, TCSANOW, &mode);
    }
}

}  // namespace

TextView::TextView(int input, int output, bool ownsOutput)
    : input(input), output(output), ownsOutput(ownsOutput) {}

TextView::~TextView() {
    Stop();
    if (ownsOutput) {
        ::close(output);
    }
}

bool TextView::Start(HWND window) {
    if (thread.joinable() || ::pipe(wake) != 0) {
        return false;
    }
    mainWindow = window;
    termios mode{};
    if (::tcgetattr(input, &mode) == 0) {
        savedTerminal.assign(reinterpret_cast<const char*>(&mode), sizeof mode);
        terminalSaved = true;
        // Keys one by one and unechoed; Ctrl-C still interrupts the program.
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        ::tcsetattr(input, TCSANOW, &mode);
    }
    WriteAll(output, "\x1b[?1049h\x1b[?25l");  // the alternate screen, no cursor
    // A program whose computer goes ends at once, with no Stop: the terminal is given back first.
    simclient::SetLastWords(
        [input = input, output = output, saved = terminalSaved ? savedTerminal : std::string()] {
            RestoreTerminal(input, output, saved);
        });
    thread = std::thread([this] { Run(); });
    keyThread = std::thread([this] { Keys(); });
    return true;
}

void TextView::Stop() {
    if (!thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(keysMutex);
        stopping = true;
    }
    keysWake.notify_all();
    const char byte = 0;
    (void)::write(wake[1], &byte, 1);
    thread.join();
    keyThread.join();
    ::close(wake[0]);
    ::close(wake[1]);
    simclient::SetLastWords(nullptr);
    RestoreTerminal(input, output, terminalSaved ? savedTerminal : std::string());
}

HWND TextView::KeyWindow() const {
    return AnsweringWindow(mainWindow);
}

std::vector<std::string> TextView::Picture(int width, int height) const {
    TextLayoutOptions options;
    options.width = width;
    ScreenBlock above;
    bool hasAbove = false;
    const HWND keys = KeyWindow();
    if (keys != mainWindow) {
        // What the person answers now comes first: a message box framed, a dialog as the main
        // window is.
        afx::MessageBoxView box;
        if (afx::ReadMessageBox(keys, &box)) {
            above.lines = LayoutMessageBox(afx::DescribeWindow(keys), options);
            above.focus = static_cast<int>(above.lines.size()) - 2;  // its buttons
        } else {
            above = LayoutWindowInRows(afx::DescribeWindow(keys), options, 0);
        }
        hasAbove = true;
    }
    const std::vector<afx::MenuSnapshot> menu = afx::DescribeMenu(mainWindow);
    if (keys == mainWindow) {
        std::lock_guard lock(menuMutex);
        if (menuOpen) {
            above = LayoutOpenMenuBlock(MenuCommands(menu), menuSelected, options);
            hasAbove = true;
        }
    }
    // The window has the screen's rows but those above it, its menu bar, and the key hint.
    const int rows = height - FooterRows(height) - (menu.empty() ? 0 : 1) -
                     (hasAbove ? static_cast<int>(above.lines.size()) + 1 : 0);
    ScreenBlock window = LayoutWindowInRows(afx::DescribeWindow(mainWindow), options, rows);
    if (!menu.empty() && !window.lines.empty()) {
        window.lines.insert(window.lines.begin() + 1, LayoutMenuBar(menu, options));
        ++window.fixed;
        if (window.focus >= 1) {
            ++window.focus;
        }
    }
    return ComposeScreen(hasAbove ? &above : nullptr, window, width, height);
}

void TextView::Draw(const std::vector<std::string>& lines) {
    std::string frame = "\x1b[H\x1b[2J";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // No line break after the last: on the screen's last row it would scroll the first away.
        frame += i == 0 ? lines[i] : "\r\n" + lines[i];
    }
    WriteAll(output, frame);
}

void TextView::Queue(std::vector<KeyPress> pressed) {
    std::lock_guard lock(keysMutex);
    for (KeyPress& key : pressed) {
        keys.push_back(std::move(key));
    }
    keysWake.notify_one();
}

void TextView::Keys() {
    std::unique_lock lock(keysMutex);
    for (;;) {
        keysWake.wait(lock, [&] { return stopping || !keys.empty(); });
        if (stopping) {
            return;
        }
        const KeyPress key = std::move(keys.front());
        keys.pop_front();
        lock.unlock();
        // Decided on what the window shows now, after the keys before it took effect.
        const HWND top = KeyWindow();
        if (top != mainWindow) {
            std::lock_guard menuLock(menuMutex);
            menuOpen = false;  // a modal window took the keys
        } else if (MenuKey(key)) {
            lock.lock();
            continue;
        }
        GiveAction(top, DecideKey(afx::DescribeWindow(top), key));
        lock.lock();
    }
}

bool TextView::MenuKey(const KeyPress& key) {
    bool open = false;
    int selected = -1;
    {
        std::lock_guard lock(menuMutex);
        open = menuOpen;
        selected = menuSelected;
    }
    if (!open) {
        if (key.key != Key::Menu) {
            return false;
        }
        // Opening it opens its popups, so the program's update handlers set what can be chosen.
        if (afx::RefreshMenu(mainWindow)) {
            const int first = FirstEnabledCommand(MenuCommands(afx::DescribeMenu(mainWindow)));
            std::lock_guard lock(menuMutex);
            menuOpen = true;
            menuSelected = first;
        }
        return true;
    }
    const MenuKeyAction action =
        DecideMenuKey(MenuCommands(afx::DescribeMenu(mainWindow)), selected, key);
    if (action.kind == MenuKeyAction::Kind::None) {
        return true;
    }
    {
        std::lock_guard lock(menuMutex);
        menuOpen = action.kind == MenuKeyAction::Kind::Move;
        menuSelected = action.selected;
    }
    if (action.kind == MenuKeyAction::Kind::Choose &&
        afx::ChooseMenuCommand(mainWindow, action.command)) {
        WaitForPostedInput(mainWindow, 1);
    }
    return true;
}

void TextView::Run() {
    std::vector<std::string> shown;
    std::string pending;
    auto lastDraw = std::chrono::steady_clock::now() - kRedrawInterval;
    while (!stopping && IsWindow(mainWindow)) {
        winsize size{};
        const bool sized = ::ioctl(output, TIOCGWINSZ, &size) == 0;
        const int width = sized && size.ws_col > 0 ? size.ws_col : 80;
        const int height = sized && size.ws_row > 0 ? size.ws_row : 24;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastDraw >= kRedrawInterval) {
            std::vector<std::string> lines = Picture(width, height);
            if (lines != shown) {
                Draw(lines);
                shown = std::move(lines);
            }
            lastDraw = now;
        }
        const auto untilDraw = std::chrono::duration_cast<std::chrono::milliseconds>(
            lastDraw + kRedrawInterval - std::chrono::steady_clock::now());
        pollfd waits[2] = {{input, POLLIN, 0}, {wake[0], POLLIN, 0}};
        const int ready = ::poll(waits, 2, static_cast<int>(std::max<long>(1, untilDraw.count())));
        if (ready <= 0 || (waits[1].revents & POLLIN) != 0) {
            if (ready == 0 && pending == "\x1b") {
                // Nothing followed the Escape: it was the key itself.
                Queue(DecodeKeys({}, pending));
            }
            continue;
        }
        if ((waits[0].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n <= 0) {
            // The terminal went away: the program goes on without a view.
            return;
        }
        Queue(DecodeKeys(std::string_view(buffer, static_cast<std::size_t>(n)), pending));
    }
}

}  // namespace render
