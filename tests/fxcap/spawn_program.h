// Starting the real programs (simhost, fxcap, tcpdump) as processes with their output in a file,
// for the end-to-end test and the replay benchmark.
#pragma once

#include <fcntl.h>
#include <spawn.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// Starts `args[0]` with stdout and stderr going to `outputPath`; -1 when it cannot start.
inline pid_t SpawnProgram(std::vector<std::string> args, const std::string& outputPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
