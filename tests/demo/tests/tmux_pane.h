// A program in a terminal without a display, as a person runs it: a tmux session on a socket of
// the temporary computer, keys sent to its pane, and what the pane shows read back.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "process_helpers.h"

namespace demotest {

class TmuxPane {
  public:
    explicit TmuxPane(const TempComputer& computer)
        : computer(computer), socket(computer.directory + "/tmux.sock") {}
    ~TmuxPane() {
        if (started) {
            Tmux({"kill-server"});
        }
    }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    static bool Available(const TempComputer& computer) {
        return computer.Run({"/bin/sh", "-c", "command -v tmux"}).code == 0;
    }

    // Runs `program` (with `arguments`) on the computer in a 110 x 60 pane, then prints its
    // exit code and stays, so the last screen can be read.
    Ran Start(const std::string& program, const std::vector<std::string>& arguments = {}) {
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm";
        for (const std::string& variable : computer.Environment()) {
            command += " '" + variable + "'";
        }
        command += " '" + program + "'";
        for (const std::string& argument : arguments) {
            command += " '" + argument + "'";
        }
        command += "; echo \"exit code $?\"; sleep 600";
        const Ran ran = Tmux({"new-session", "-d", "-s", "pane", "-x", "110", "-y", "60", command});
        started = ran.code == 0;
        return ran;
    }
    Ran Tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {"/usr/bin/env", "tmux", "-S", socket});
        return computer.Run(args);
    }
    // A person resizing the terminal: the program learns the new size as it redraws.
    void Resize(int width, int height) const {
        Tmux({"resize-window", "-t", "pane", "-x", std::to_string(width), "-y",
              std::to_string(height)});
    }
    std::string Screen() const { return Tmux({"capture-pane", "-p", "-t", "pane"}).out; }
    // Waits until the pane shows `text` (a text view redraws five times a second at most).
    bool Shows(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Screen().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits until the pane no longer shows `text`.
    bool Hides(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(15)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Screen().find(text) == std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Keys(std::vector<std::string> keys) const {
        keys.insert(keys.begin(), {"send-keys", "-t", "pane"});
        Tmux(keys);
    }

  private:
    const TempComputer& computer;
    const std::string socket;
    bool started = false;
};

}  // namespace demotest
