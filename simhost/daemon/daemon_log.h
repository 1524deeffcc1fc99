// simhost's log file in its directory: one line per event, with the local time, written whole
// (several threads write to it).
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace simhost {

class DaemonLog {
  public:
    explicit DaemonLog(const std::string& path);
    ~DaemonLog();
    DaemonLog(const DaemonLog&) = delete;
    DaemonLog& operator=(const DaemonLog&) = delete;

    void Write(const std::string& line);

  private:
    std::mutex mutex;
    std::FILE* file = nullptr;
};

}  // namespace simhost
