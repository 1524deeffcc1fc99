/*
 * Gives a process its one connection to simhost, launching the daemon when nobody listens on the
 * directory's socket. The device channel factory installed at the bottom leads to a per-process
 * connection kept under a mutex; that tries the socket first, then looks for a binary, spawns it
 * and retries the socket until a deadline. Failures travel upward as text, through `why` strings
 * or result fields, and the factory prints the final reason to stderr. Once a connection has been
 * stored it is never replaced, even after it breaks.
 */
#include "simclient/simhost_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "simclient/computer_life.h"
#include "simclient/socket_link.h"
#include "win32/file_channel.h"

// posix_spawn takes the environment as an argument; passing this one gives simhost the same
// variables as this process.
extern char** environ;

namespace simclient {

namespace {

// `simhost serve` exits with this when another simhost already holds the directory.
constexpr int kExitAlreadyRunning = 3;

bool IsExecutable(const std::string& path) {
    // The regular-file test matters because a directory with search permission also passes access
    // with X_OK.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string OwnDirectory() {
    std::vector<char> buffer(4096);
    // readlink does not write a terminating zero, so the string below is built from the returned
    // length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) {
        return {};
    }
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string StateDirectory() {
    // A variable that is set but empty counts as unset, here and for HOME below.
    if (const char* dir = std::getenv("SIMHOST_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && *home != '\0' ? home : "/tmp") +
           "/.local/state/simhost/default";
}

std::string SocketPathIn(const std::string& directory) {
    return directory + "/simhost.sock";
}

std::optional<std::string> FindSimhostBinary(std::string* why) {
    // A non-empty SIMHOST_BIN settles the search: when it names something unusable the result is
    // an error, not a fall back to the other places, so a mistyped path is reported and no
    // different simhost gets started.
    if (const char* bin = std::getenv("SIMHOST_BIN"); bin != nullptr && *bin != '\0') {
        if (IsExecutable(bin)) {
            return std::string(bin);
        }
        *why = std::string("SIMHOST_BIN names ") + bin + ", which is not an executable file";
        return std::nullopt;
    }
    if (const std::string own = OwnDirectory(); !own.empty() && IsExecutable(own + "/simhost")) {
        return own + "/simhost";
    }
    if (const char* path = std::getenv("PATH"); path != nullptr) {
        std::string entries(path);
        std::size_t start = 0;
        // With "/a:/b" (size 5) the first turn takes "/a" and moves start to 3; the second finds
        // no colon, takes "/b" up to 5 and sets start to 6, which ends the loop.
        while (start <= entries.size()) {
            std::size_t end = entries.find(':', start);
            if (end == std::string::npos) {
                end = entries.size();
            }
            const std::string entry = entries.substr(start, end - start);
            if (!entry.empty() && entry.front() == '/' && IsExecutable(entry + "/simhost")) {
                return entry + "/simhost";
            }
            start = end + 1;
        }
    }
    *why = "no simhost binary: set SIMHOST_BIN, or install simhost beside this program or on PATH";
    return std::nullopt;
}

// Collects the child's stderr until the pipe closes, then reaps the child and lets its exit status
// choose the result. When neither flag is set in the result, `message` holds the reason.
StartResult StartSimhost(const std::string& binary, const std::string& directory, int timeoutMs) {
    StartResult result;
    int pipeFds[2];
    // With O_CLOEXEC neither pipe descriptor survives the exec; the child keeps only the copy that
    // dup2 puts on descriptor 2.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.message = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<std::string> args = {binary, "serve", "--detach", "--dir", directory};
    std::vector<char*> argv;
    // argv points into the strings of `args`, so `args` must be complete before this loop and stay
    // alive and unchanged until the spawn returns.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn returns the error number itself, which is why strerror gets `spawned` below and
    // not errno.
    const int spawned =
        ::posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(), environ);
    // The write end is closed next, before any reading: while this process held a copy, read could
    // never report end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        result.message = "cannot run " + binary + ": " + std::strerror(spawned);
        return result;
    }
    // The detaching parent exits once the daemon serves (or has failed); its stderr, our pipe,
    // closes then. The daemon itself does not keep the pipe.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string said;
    bool timedOut = false;
    for (;;) {
        // The remaining time is worked out anew each turn, so output from the child does not
        // extend the wait: with 20000 ms allowed and a chunk arriving after 1500, the next poll
        // gets at most 18500.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd one{pipeFds[0], POLLIN, 0};
        // `left` is tested first because a negative timeout would make poll wait without limit.
        if (left <= 0 || ::poll(&one, 1, static_cast<int>(left)) == 0) {
            timedOut = true;
            break;
        }
        char chunk[512];
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        said.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (timedOut) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Trailing line ends are dropped because the text is placed inside longer messages.
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) {
        said.pop_back();
    }
    // The timeout is checked before the status, as a child killed above would otherwise be
    // reported by the last branch.
    if (timedOut) {
        result.message = "simhost did not start within " + std::to_string(timeoutMs / 1000) + " s";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.started = true;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitAlreadyRunning) {
        result.alreadyRunning = true;
        result.message = said;
    } else {
        result.message =
            said.empty() ? "simhost exited with status " + std::to_string(status) : said;
    }
    return result;
}

ConnectResult ConnectToSimhost(const ConnectOptions& options) {
    ConnectResult result;
    const std::string directory = options.directory.empty() ? StateDirectory() : options.directory;
    const std::string socketPath = SocketPathIn(directory);
    SocketLinkResult link = ConnectSocketLink(socketPath, options.window);
    // Only silence at the path (no socket file, or connection refused) leads to a start. Any other
    // failure, such as a rejected Hello, is returned as it is.
    if (!link.link && link.noAnswer && options.startIfAbsent) {
        std::string why;
        std::optional<std::string> binary = FindSimhostBinary(&why);
        if (!binary) {
            result.error =
                "no simhost is running in " + directory + " and none can be started: " + why;
            return result;
        }
        StartResult started = StartSimhost(*binary, directory, options.startTimeoutMs);
        // Losing the race to another starter is no failure: its simhost serves the same directory,
        // and the loop below waits for it.
        if (!started.started && !started.alreadyRunning) {
            result.error = "no simhost is running in " + directory +
                           " and starting one failed: " + started.message;
            return result;
        }
        // A simhost that another process started may still be getting ready.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(options.startTimeoutMs);
        // The deadline is checked after the attempt, so at least one is made. `link` keeps the
        // last result, whose error is reported if none succeeded.
        for (;;) {
            link = ConnectSocketLink(socketPath, options.window);
            if (link.link || !link.noAnswer || std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!link.link) {
        result.error = link.error;
        return result;
    }
    std::shared_ptr<iowindow::IoWindow> window;
    if (options.window != nullptr) {
        // shared_from_this needs a window that a shared_ptr already owns; the connection then
        // receives a shared reference, not the bare pointer.
        window = options.window->shared_from_this();
    }
    result.connection = Connection::Create(std::move(link.link), std::move(window));
    return result;
}

std::shared_ptr<Connection> ProcessConnection(std::string* why) {
    static std::mutex mutex;
    // Never destroyed: threads may still be talking to simhost while the program exits.
    static auto* const current = new std::shared_ptr<Connection>;
    // Remembers the directory of the stored connection, so the message about a lost computer names
    // that one even if the environment has changed since.
    static auto* const directory = new std::string;
    // Held through the whole connect, so threads racing on first use wait and then share one
    // connection. A failed attempt stores nothing, and the next call tries again.
    std::lock_guard lock(mutex);
    if (*current) {
        if (!(*current)->Broken()) {
            return *current;
        }
        // Only the first connection finds or starts a computer. The one this process ran on
        // has gone; a new one would have none of its files, windows or state.
        *why = ComputerGoneText(*directory, (*current)->BrokenReason());
        return nullptr;
    }
    iowindow::IoWindow* window = iowindow::IoWindow::ForProcess();
    if (window == nullptr) {
        *why = "the system refused this process's I/O window";
        return nullptr;
    }
    ConnectOptions options;
    options.directory = StateDirectory();
    options.window = window;
    ConnectResult connected = ConnectToSimhost(options);
    if (!connected.connection) {
        *why = connected.error;
        return nullptr;
    }
    *directory = options.directory;
    *current = connected.connection;
    return *current;
}

namespace {

std::shared_ptr<win32::DeviceChannel> MakeProcessChannel(std::string* why) {
    // ProcessConnection writes through its pointer without a null check, while `why` may be null
    // here, so the reason goes into a local first.
    std::string reason;
    std::shared_ptr<Connection> connection = ProcessConnection(&reason);
    if (!connection) {
        std::fprintf(stderr, "cannot reach the simulated computer: %s\n", reason.c_str());
        if (why != nullptr) {
            *why = reason;
        }
    }
    return connection;
}

}  // namespace

}  // namespace simclient

// Linking platform/simclient makes it the way this program's file and device calls reach
// simhost; the library's CMake target keeps this object in every program that links it.
extern "C" {
// A namespace-scope const has internal linkage by default; this earlier extern declaration makes
// the symbol visible to the linker.
extern const int simclient_process_channel_installed;
// The initializer is run for its side effect, registering the factory; the value 1 only gives the
// constant something to hold.
const int simclient_process_channel_installed = [] {
    win32::SetDeviceChannelFactory(&simclient::MakeProcessChannel);
    return 1;
}();
}
