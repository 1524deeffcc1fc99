#include "simclient/computer_life.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

namespace simclient {

namespace {

std::atomic<bool> sessionEnding{false};

std::mutex lastWordsMutex;
std::function<void()>& LastWords() {
    static auto* const words = new std::function<void()>;  // never destroyed: read at the end
    return *words;
}

}  // namespace

void NoteSessionEnding() {
    sessionEnding.store(true);
}

bool SessionEnding() {
    return sessionEnding.load();
}

std::string ComputerGoneText(const std::string& directory, const std::string& reason) {
    if (SessionEnding()) {
        return "the simulated computer in " + directory + " shut down";
    }
    return "the simulated computer in " + directory + " is gone (" + reason + ")";
}

void SetLastWords(std::function<void()> words) {
    std::lock_guard lock(lastWordsMutex);
    LastWords() = std::move(words);
}

void EndProcessWithConnection(Connection& connection, const std::string& directory) {
    connection.SetLostHandler([directory](const std::string& reason) {
        {
            std::lock_guard lock(lastWordsMutex);
            if (LastWords()) {
                LastWords()();
            }
        }
        const bool shutdown = SessionEnding();
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
                     ComputerGoneText(directory, reason).c_str());
        std::fflush(stderr);
        // As the system ends a program after the end of its session: at once, whatever its
        // threads are doing. They would only go on failing against a computer that is gone.
        ::_exit(shutdown ? 0 : 1);
    });
}

}  // namespace simclient
