// Finding the simulated computer of this process, and starting it when nobody answers.
//
// The computer lives in one directory: SIMHOST_DIR, else ~/.local/state/simhost/default. When no
// simhost answers on its socket, the client starts `simhost serve --detach --dir D` and waits
// for it (bounded). The simhost binary is SIMHOST_BIN, else the `simhost` beside this program's
// own executable, else the first one on PATH; relative PATH entries (the current directory among
// them) are never searched.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "iowindow/io_window.h"
#include "simclient/connection.h"

namespace simclient {

std::string StateDirectory();
std::string SocketPathIn(const std::string& directory);

// The simhost binary to start, or nothing with `why` set.
std::optional<std::string> FindSimhostBinary(std::string* why);

struct StartResult {
    bool started = false;
    bool alreadyRunning = false;  // another simhost holds the directory (it may still be starting)
    std::string message;          // what simhost said when it did not start
};
// Runs `binary serve --detach --dir directory` and waits until it is serving or has failed.
StartResult StartSimhost(const std::string& binary, const std::string& directory, int timeoutMs);

struct ConnectOptions {
    std::string directory;                 // empty: StateDirectory()
    iowindow::IoWindow* window = nullptr;  // the process's window to pass; null for none
    bool startIfAbsent = true;
    int startTimeoutMs = 20000;
};
struct ConnectResult {
    std::shared_ptr<Connection> connection;
    std::string error;  // why there is none, in words for a person
};
ConnectResult ConnectToSimhost(const ConnectOptions& options);

// The process's own connection (its window: IoWindow::ForProcess()), made on first use, starting
// simhost when none answers. Only the first use connects: once that connection broke (its
// computer stopped or died) there is none, and `why` says so. Null with `why` set when simhost
// cannot be reached or started.
std::shared_ptr<Connection> ProcessConnection(std::string* why);

}  // namespace simclient
