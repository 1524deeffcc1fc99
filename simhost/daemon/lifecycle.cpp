#include "simhost/daemon/lifecycle.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "computer/computer_services.h"
#include "ddk/io_manager.h"
#include "driver/ferrox5_interface.h"
#include "ntsim_driver.h"
#include "simclient/simhost_process.h"
#include "simhost/daemon/computer_endpoint.h"
#include "simhost/daemon/daemon_log.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "simhost/daemon/logon.h"
#include "simhost/daemon/server.h"
#include "simhost/transport/unix_socket.h"
#include "win32/ntstatus.h"

namespace simhost {

using transport::UniqueFd;

std::string LockPathIn(const std::string& directory) {
    return directory + "/simhost.lock";
}
std::string PidPathIn(const std::string& directory) {
    return directory + "/simhost.pid";
}
std::string LogPathIn(const std::string& directory) {
    return directory + "/simhost.log";
}
std::string ScenarioPathIn(const std::string& directory) {
    return directory + "/scenario.json";
}

namespace {

// Makes the directory and its parents; the computer's own directory is private to its user.
bool PrepareDirectory(const std::string& directory, std::string& error) {
    if (directory.empty()) {
        error = "no directory given";
        return false;
    }
    for (std::size_t slash = directory.find('/', 1); slash != std::string::npos;
         slash = directory.find('/', slash + 1)) {
        const std::string parent = directory.substr(0, slash);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot make " + parent + ": " + std::strerror(errno);
            return false;
        }
    }
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + directory + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = directory + " is not a directory";
        return false;
    }
    if (info.st_uid != ::getuid()) {
        error = directory + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(directory.c_str(), 0700) != 0) {
        error = "cannot make " + directory + " private: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string ReadPid(const std::string& directory) {
    std::ifstream file(PidPathIn(directory));
    std::string pid;
    std::getline(file, pid);
    return pid;
}

bool WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << text;
        if (!file) {
            return false;
        }
    }
    ::chmod(temporary.c_str(), 0600);
    return ::rename(temporary.c_str(), path.c_str()) == 0;
}

// Reads the scenario the daemon runs: the given file, else the directory's, else the default.
// The one in use is kept in the directory, so `scenario show` and a restart see the same.
bool LoadScenario(const ServeOptions& options, Scenario& scenario, std::string& error) {
    std::string path = options.scenarioPath;
    if (path.empty() && ::access(ScenarioPathIn(options.directory).c_str(), F_OK) == 0) {
        path = ScenarioPathIn(options.directory);
    }
    if (path.empty()) {
        scenario = DefaultScenario();
    } else {
        ParsedScenario parsed = LoadScenarioFile(path);
        if (!parsed) {
            error = parsed.error;
            return false;
        }
        scenario = *parsed.scenario;
    }
    if (!WriteFileAtomically(ScenarioPathIn(options.directory), ScenarioToJson(scenario))) {
        error = "cannot write " + ScenarioPathIn(options.directory);
        return false;
    }
    return true;
}

// The detached daemon tells the waiting parent how its start went through this pipe: "ready",
// or the message a person should see.
class StartReport {
  public:
    void Attach(int fd) { pipe.Reset(fd); }
    void Ready() { Say("ready"); }
    void Failed(const std::string& message) {
        if (pipe) {
            Say(message);
        } else {
            std::fprintf(stderr, "simhost: %s\n", message.c_str());
        }
    }

  private:
    void Say(const std::string& text) {
        if (pipe) {
            [[maybe_unused]] ssize_t n = ::write(pipe.Get(), text.data(), text.size());
            pipe.Reset();
        }
    }
    UniqueFd pipe;
};

// Forks twice so the daemon belongs to no terminal and no parent waits for it. Returns in the
// daemon (with `report` attached); the first process exits there once the daemon reported.
void Detach(StartReport& report, const std::string& logPath) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "simhost: pipe: %s\n", std::strerror(errno));
        std::exit(kExitFailed);
    }
    const pid_t first = ::fork();
    if (first < 0) {
        std::fprintf(stderr, "simhost: fork: %s\n", std::strerror(errno));
        std::exit(kExitFailed);
    }
    if (first > 0) {
        ::close(fds[1]);
        std::string said;
        char chunk[512];
        ssize_t n;
        while ((n = ::read(fds[0], chunk, sizeof(chunk))) != 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                break;
            }
            said.append(chunk, static_cast<std::size_t>(n));
        }
        if (said == "ready") {
            std::_Exit(kExitOk);
        }
        std::fprintf(stderr, "simhost: %s\n",
                     said.empty() ? "the daemon ended before it was ready" : said.c_str());
        std::_Exit(kExitFailed);
    }
    ::close(fds[0]);
    ::setsid();
    if (::fork() != 0) {
        std::_Exit(0);
    }
    report.Attach(fds[1]);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int log = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    ::dup2(null, 0);
    ::dup2(log >= 0 ? log : null, 1);
    ::dup2(log >= 0 ? log : null, 2);
    if (log >= 0) {
        ::close(log);
    }
    ::close(null);
}

// Calls the wireless services' periodic pass until it is stopped.
class Reasserter {
  public:
    explicit Reasserter(ComputerServices& services)
        : thread([this, &services] {
              std::unique_lock lock(mutex);
              while (!woken.wait_for(lock, kReassertPeriod, [this] { return stopping; })) {
                  lock.unlock();
                  services.Reassert();
                  lock.lock();
              }
          }) {}
    ~Reasserter() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        woken.notify_one();
        thread.join();
    }

  private:
    std::mutex mutex;
    std::condition_variable woken;
    bool stopping = false;
    std::thread thread;
};

// The kernel drivers simhost carries: the protocol driver, under its service's name on every
// system (NT 4 calls it Ferrox4; the same code falls back to NDIS 4.0 there), and NTSIM, which
// the uninstall helper installs from its file under a name of its own.
std::vector<DriverImage> DriverImages() {
    return {{"Ferrox5", &Ferrox5DriverEntry},
            {"Ferrox4", &Ferrox5DriverEntry},
            DriverImage::ForFile("ntsim.sys", &NtsimDriverEntry)};
}

}  // namespace

int Serve(const ServeOptions& options) {
    std::string error;
    if (!PrepareDirectory(options.directory, error)) {
        std::fprintf(stderr, "simhost: %s\n", error.c_str());
        return kExitFailed;
    }
    UniqueFd lock(
        ::open(LockPathIn(options.directory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock) {
        std::fprintf(stderr, "simhost: cannot open %s: %s\n", LockPathIn(options.directory).c_str(),
                     std::strerror(errno));
        return kExitFailed;
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        const std::string pid = ReadPid(options.directory);
        std::fprintf(stderr, "simhost: already running in %s%s\n", options.directory.c_str(),
                     pid.empty() ? "" : (" (pid " + pid + ")").c_str());
        return kExitAlreadyRunning;
    }
    Scenario scenario;
    if (!LoadScenario(options, scenario, error)) {
        std::fprintf(stderr, "simhost: %s\n", error.c_str());
        return kExitFailed;
    }

    // Before any thread exists: fork keeps only the calling thread.
    StartReport report;
    if (options.detach) {
        Detach(report, LogPathIn(options.directory));
    }
    // The programs the log-on starts find this computer by it; set while no other thread reads
    // the environment.
    ::setenv("SIMHOST_DIR", options.directory.c_str(), 1);
    // SIGTERM and SIGINT arrive through a descriptor the serve loop watches; no handler runs
    // in the middle of a thread. Threads made from here on inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    UniqueFd signals(::signalfd(-1, &stopSignals, SFD_CLOEXEC));

    DaemonLog log(LogPathIn(options.directory));
    if (!WriteFileAtomically(PidPathIn(options.directory), std::to_string(::getpid()) + "\n")) {
        report.Failed("cannot write " + PidPathIn(options.directory));
        return kExitFailed;
    }
    {
        const auto fail = [&](const std::string& message) {
            log.Write(message);
            report.Failed(message);
            ::unlink(PidPathIn(options.directory).c_str());
            return kExitFailed;
        };
        ComputerOptions computerOptions;
        computerOptions.stateDirectory = options.directory;
        CreatedComputer computer = SimComputer::Create(scenario, computerOptions);
        if (!computer) {
            return fail("the computer could not be built: " + computer.error);
        }
        Kernel& kernel = computer.computer->GetKernel();
        kernel.SetDebugSink(
            [&log](std::string_view text) { log.Write("kernel: " + std::string(text)); });
        CreatedServices services =
            ComputerServices::Create(*computer.computer, options.directory, DriverImages());
        if (!services) {
            return fail("the system services could not start: " + services.error);
        }
        if (options.hooks.build) {
            options.hooks.build(kernel, scenario);
        }
        IoManagerEndpoint endpoint(kernel);
        ServerOptions serverOptions;
        serverOptions.socketPath = simclient::SocketPathIn(options.directory);
        serverOptions.log = [&log](const std::string& line) { log.Write(line); };
        serverOptions.system =
            std::make_shared<ComputerEndpoint>(*services.services, options.directory);
        {
            Server server(endpoint, serverOptions);
            if (!server.Listen(&error)) {
                return fail(error);
            }
            Reasserter reasserter(*services.services);
            log.Write("serving " + options.directory + " (pid " + std::to_string(::getpid()) + ")");
            report.Ready();
            LogOnUser(scenario, [&log](const std::string& line) { log.Write(line); });
            server.Run(signals.Get());
            log.Write("stopping");
        }
        serverOptions.system.reset();
        // The services stop (Ferrox5 unloads), then the adapters and the kernel go.
        services.services.reset();
        computer.computer.reset();
    }
    ::unlink(PidPathIn(options.directory).c_str());
    log.Write("stopped");
    // The directory is ours until the process has ended: the registry's connections close (and
    // tidy their files) as the process exits, and whoever waits for the lock may remove D then.
    (void)lock.Release();
    return kExitOk;
}

std::shared_ptr<simclient::Connection> ConnectToRunningSimhost(const std::string& directory) {
    simclient::ConnectOptions options;
    options.directory = directory;
    options.startIfAbsent = false;
    simclient::ConnectResult connected = simclient::ConnectToSimhost(options);
    if (!connected.connection) {
        std::fprintf(stderr, "simhost: no simhost is running in %s (%s)\n", directory.c_str(),
                     connected.error.c_str());
    }
    return connected.connection;
}

int StopSimhost(const std::string& directory) {
    std::shared_ptr<simclient::Connection> connection = ConnectToRunningSimhost(directory);
    if (!connection) {
        return kExitNotRunning;
    }
    if (connection->Stop() != STATUS_SUCCESS) {
        std::fprintf(stderr, "simhost: the simhost in %s did not accept the stop\n",
                     directory.c_str());
        return kExitFailed;
    }
    connection.reset();
    // Stopped once it let go of the directory's lock.
    UniqueFd lock(::open(LockPathIn(directory).c_str(), O_RDWR | O_CLOEXEC));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lock && ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "simhost: the simhost in %s did not stop within 10 s\n",
                         directory.c_str());
            return kExitFailed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return kExitOk;
}

}  // namespace simhost
