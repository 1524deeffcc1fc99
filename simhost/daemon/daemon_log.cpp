/*
 * Appends time-stamped lines to a file kept open for the object's lifetime; if it could not be
 * opened, Write drops the line without reporting it.
 */
#include "simhost/daemon/daemon_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace simhost {

DaemonLog::DaemonLog(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        file = ::fdopen(fd, "a");
    }
}

DaemonLog::~DaemonLog() {
    if (file != nullptr) {
        std::fclose(file);
    }
}

void DaemonLog::Write(const std::string& line) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    std::string text = line;
    // The format below adds the newline, so "a" and "a\n\n" both end up as one line.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    std::lock_guard lock(mutex);
    if (file != nullptr) {
        // Milliseconds are zero-padded, so 7 ms prints as ".007"; flushing under the lock pushes
        // each line out before the next.
        std::fprintf(file, "%s.%03lld %s\n", stamp, static_cast<long long>(millis), text.c_str());
        std::fflush(file);
    }
}

}  // namespace simhost
