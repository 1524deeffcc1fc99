// Running the real programs from a test: a command with its output and exit code, a program left
// running in the background, and a temporary simulated computer (`simhost serve` in a directory
// of its own).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace demotest {

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

// Starts `argv` with stdout and stderr into files; returns its pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& outPath,
                   const std::string& errPath, const std::vector<std::string>& extraEnv = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envStrings.emplace_back(*entry);
    }
    for (const std::string& extra : extraEnv) {
        envStrings.push_back(extra);
    }
    std::vector<char*> env;
    for (std::string& entry : envStrings) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for `pid` at most `limit`; its exit code, or -1 if it did not end (it is then killed).
inline int WaitFor(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A simulated computer of its own for one test, stopped and removed at the end.
class TempComputer {
  public:
    TempComputer() {
        char pattern[] = "/tmp/demo_e2e_XXXXXX";
        directory = ::mkdtemp(pattern);
        started = Run({SIMHOST_BIN, "--dir", directory, "serve", "--detach"}).code == 0;
    }
    ~TempComputer() {
        Run({SIMHOST_BIN, "--dir", directory, "stop"});
        // Programs that were killed may still be letting go of their files (a removal that
        // meets one vanishing stops early), so it is tried again.
        for (int attempt = 0; attempt < 20 && std::filesystem::exists(directory); ++attempt) {
            std::error_code ignored;
            std::filesystem::remove_all(directory, ignored);
            if (std::filesystem::exists(directory)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }

    // A command to its end, with what it printed.
    Ran Run(const std::vector<std::string>& argv) const {
        const std::string out = directory + "/cmd.out";
        const std::string err = directory + "/cmd.err";
        Ran ran;
        const pid_t pid = Spawn(argv, out, err);
        if (pid < 0) {
            return ran;
        }
        ran.code = WaitFor(pid);
        ran.out = ReadFile(out);
        ran.err = ReadFile(err);
        return ran;
    }
    // `simhost --dir D ui ARGS...`.
    Ran Ui(std::vector<std::string> args) const {
        args.insert(args.begin(), {SIMHOST_BIN, "--dir", directory, "ui"});
        return Run(args);
    }
    // Environment for programs that are to find this computer.
    std::vector<std::string> Environment() const {
        return {"SIMHOST_DIR=" + directory, std::string("SIMHOST_BIN=") + SIMHOST_BIN};
    }

    std::string directory;
    bool started = false;
};

}  // namespace demotest
