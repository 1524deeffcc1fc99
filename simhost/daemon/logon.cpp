/*
 * Reads the string values of the Run key and launches the commands among them whose program word
 * holds no path, logging the outcome of each. LogOnUser drives it and does nothing when the
 * scenario has no log-on or emulates Windows CE. ReadRunKey copies the values and closes the key
 * before the first launch, so a started program may change the key without disturbing the loop.
 */
#include "simhost/daemon/logon.h"

#include <vector>

#include "computer/registry_seed.h"
#include "registry/registry.h"
#include "win32/launch.h"
#include "win32/window_styles.h"

namespace simhost {
namespace {

struct RunValue {
    std::string name;
    std::string command;
};

std::vector<RunValue> ReadRunKey() {
    std::vector<RunValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return values;
    }
    for (DWORD index = 0;; ++index) {
        char name[256] = {};
        DWORD nameLength = sizeof name;
        BYTE data[1024] = {};
        // One byte of the zeroed buffer is held back, so data stored without a terminator still
        // ends in a NUL for the cast below.
        DWORD size = sizeof data - 1;
        DWORD type = 0;
        const LONG rc = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &size);
        if (rc == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            values.push_back({name, reinterpret_cast<const char*>(data)});
        }
    }
    RegCloseKey(key);
    return values;
}

// The program word of a command line: up to the first blank, or quoted.
std::string ProgramOf(const std::string& command) {
    const size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return {};
    }
    if (command[start] == '"') {
        const size_t end = command.find('"', start + 1);
        // For "C:\a b\x.exe" /s in quotes this gives C:\a b\x.exe; without a closing quote, npos
        // as the length takes the rest of the string.
        return command.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    }
    const size_t end = command.find_first_of(" \t", start);
    return command.substr(start, end == std::string::npos ? end : end - start);
}

// The command's program names a place of its own ("C:\Other\Skylet.exe"): not the suite's.
bool NamesADirectory(const std::string& command) {
    // Only the program word counts: notepad.exe C:\x.txt passes as a bare name, while C:app.exe is
    // caught by its colon.
    return ProgramOf(command).find_first_of("\\/:") != std::string::npos;
}

}  // namespace

void LogOnUser(const Scenario& scenario, const std::function<void(const std::string&)>& log) {
    if (!scenario.logon || scenario.os.platformId == kPlatformWin32Ce) {
        return;
    }
    log("log-on of " + scenario.user.name);
    for (const RunValue& value : ReadRunKey()) {
        if (NamesADirectory(value.command)) {
            log("log-on: Run value " + value.name + " (" + value.command +
                ") is not a program of the suite; not started");
            continue;
        }
        // WinExec reports success with a value above 31; anything lower is an error code, such as
        // 2 for a file not found.
        const UINT result = WinExec(value.command.c_str(), SW_SHOWDEFAULT);
        log("log-on: Run value " + value.name + " (" + value.command + ") " +
            (result > 31 ? std::string("started")
                         : "not started (error " + std::to_string(result) + ")"));
    }
}

}  // namespace simhost
