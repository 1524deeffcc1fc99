/*
 * Starts programs and opens addresses. WinExec reduces a command line to a name in the running
 * program's own directory, while ShellExecuteA first asks the installed ShellSource and then hands
 * web and mail addresses to xdg-open. Both start the process through StartDetached, which brings a
 * failed exec back to the caller. The ShellSource is the one piece of state kept between calls,
 * under a mutex.
 */
#include "win32/launch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win32/errors.h"

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Splits a command line into words; double quotes group a word with spaces.
std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Kept apart from word being empty, so that "" still makes an empty word. The line "a b"c d
    // gives the words a bc and d; an unclosed quote runs to the end of the line.
    bool inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

std::string OwnDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return {};
    }
    std::string own(path, static_cast<size_t>(length));
    const size_t slash = own.rfind('/');
    return slash == std::string::npos ? std::string() : own.substr(0, slash);
}

// Starts `argv` detached from the caller: a middle process exits at once so the program is
// never left a zombie of ours. Returns 0 when it started, else the errno of its exec.
int StartDetached(const std::vector<std::string>& arguments) {
    // Built before the fork because allocating is not async-signal-safe. The pointers borrow from
    // arguments, which must outlive the exec.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int report[2];
    // With O_CLOEXEC a successful exec closes the write end, so the read below gets end of file
    // for success and an errno for failure.
    if (pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    const pid_t middle = fork();
    if (middle < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    if (middle == 0) {
        // Only async-signal-safe calls from here on: the caller may have other threads.
        const pid_t program = fork();
        if (program == 0) {
            // A session of its own takes the program off the caller's terminal, so Ctrl+C there
            // does not reach it.
            setsid();
            execv(argv[0], argv.data());
            const int error = errno;
            (void)!write(report[1], &error, sizeof(error));
            // _exit skips the exit handlers and the stdio buffers copied from the caller, which
            // would otherwise run or be flushed twice.
            _exit(127);
        }
        _exit(program < 0 ? 1 : 0);
    }
    // Our copy of the write end must be closed before the read, which would otherwise never see
    // end of file after a successful exec.
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof(error))) {
        return error;
    }
    // An empty pipe also results when the second fork failed; the middle process's exit code of 1
    // tells that case apart.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : EAGAIN;
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (entry.empty() || entry.front() != '/') {
            continue;  // never a relative entry, which would mean the current directory
        }
        std::string candidate = std::string(entry) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace

UINT WinExec(LPCSTR commandLine, UINT /*showCommand*/) {
    if (commandLine == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty()) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Only the name counts: the program always comes from our own directory.
    std::string name = words.front();
    // Either kind of slash ends the directory part: C:\Tools\Foo.EXE becomes Foo.EXE, then
    // foo.exe, then foo.
    const size_t separator = name.find_last_of("/\\");
    if (separator != std::string::npos) {
        name = name.substr(separator + 1);
    }
    name = Lower(name);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) {
        name.resize(name.size() - 4);
    }
    // Tested after the extension is cut, since ..exe shrinks to a single dot. Such names would
    // pass the existence check below as directories.
    if (name.empty() || name == "." || name == "..") {
        return ERROR_FILE_NOT_FOUND;
    }
    const std::string directory = OwnDirectory();
    if (directory.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    words.front() = directory + "/" + name;
    if (access(words.front().c_str(), F_OK) != 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    switch (StartDetached(words)) {
        case 0:
            // WinExec reports success by a value above 31; the errors returned here are all lower.
            return 33;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        default:
            return 0;  // out of resources
    }
}

namespace {

struct ShellTable {
    std::mutex mutex;
    std::shared_ptr<win32::ShellSource> source;
};

// Never destroyed, so a thread still running at exit finds the mutex intact.
ShellTable& Shell() {
    static ShellTable* const table = new ShellTable;
    return *table;
}

// Returns a shared copy, so Open runs without the lock and the source outlives the call even if
// SetShellSource replaces it meanwhile.
std::shared_ptr<win32::ShellSource> CurrentShellSource() {
    ShellTable& table = Shell();
    std::lock_guard lock(table.mutex);
    return table.source;
}

}  // namespace

void win32::SetShellSource(std::shared_ptr<ShellSource> source) {
    ShellTable& table = Shell();
    std::lock_guard lock(table.mutex);
    table.source = std::move(source);
}

HINSTANCE ShellExecuteA(HWND /*window*/, LPCSTR operation, LPCSTR file, LPCSTR /*parameters*/,
                        LPCSTR /*directory*/, INT /*showCommand*/) {
    const auto result = [](INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); };
    if (file == nullptr) {
        return result(SE_ERR_FNF);
    }
    if (const std::shared_ptr<win32::ShellSource> shell = CurrentShellSource()) {
        // An empty optional passes the request on to the code below; a value is final, even an
        // error code.
        if (const std::optional<INT_PTR> answer =
                shell->Open(operation != nullptr ? operation : "", file)) {
            return result(*answer);
        }
    }
    if (operation != nullptr && Lower(operation) != "open") {
        return result(SE_ERR_NOASSOC);
    }
    const std::string address = file;
    // Without a colon, npos + 1 wraps to 0, so the scheme is empty and the address is refused.
    const std::string scheme = Lower(address.substr(0, address.find(':') + 1));
    if (scheme != "http:" && scheme != "https:" && scheme != "mailto:") {
        return result(SE_ERR_NOASSOC);
    }
    const std::string opener = HasDisplay() ? FindOnPath("xdg-open") : std::string();
    if (opener.empty()) {
        return result(SE_ERR_NOASSOC);
    }
    // ShellExecute reports success by a value above 32. Here it means that xdg-open started, not
    // that the address opened.
    return result(StartDetached({opener, address}) == 0 ? 42 : SE_ERR_NOASSOC);
}
