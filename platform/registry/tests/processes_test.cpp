// Several writers at once: processes and threads on one file, a writer killed mid-way, and the
// file itself (where it is, its mode).
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "registry_fixture.h"

// Lets processes and threads write to one registry file at once and checks that no value is lost
// or torn, then looks at where the file is put and who may read it. A writer process is this same
// binary started again with a role in its environment: the initialiser of kChildRole does the
// writing and exits before main, so no test runs in the child. The parent learns the result from
// the wait status and by reading the file back through the registry calls.
extern char** environ;

namespace {

constexpr const char* kSharedKey = "Software\\Shared";
constexpr DWORD kValuesPerWriter = 1000;
// Large values keep the writer busy inside its writes, which makes it likelier that the kill lands
// in the middle of one.
constexpr size_t kBigValueSize = 64 * 1024;

// The bytes of big value `index`: its index in the first four bytes, then a pattern of it, so
// a torn value shows.
std::vector<BYTE> BigValue(DWORD index) {
    std::vector<BYTE> data(kBigValueSize);
    std::memcpy(data.data(), &index, sizeof index);
    for (size_t i = sizeof index; i < data.size(); ++i) {
        // For index 2 the byte at position 4 is 4 * 31 + 2 = 126. The pattern repeats for indexes
        // 256 apart, such as 2 and 258; the first four bytes tell those apart.
        data[i] = static_cast<BYTE>((i * 31 + index) & 0xFF);
    }
    return data;
}

// Child roles, run from the re-executed test binary before main.
int WriteValues(const char* prefix) {
    // The key is opened and closed in each round, so the writers also compete in creating and
    // opening it. The exit codes 2 and 3 tell the parent which step failed.
    for (DWORD i = 0; i < kValuesPerWriter; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kSharedKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return 2;
        }
        const std::string name = prefix + std::to_string(i);
        // The data is the number in the name, so the parent can work out what each value must
        // hold.
        const LONG rc = RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&i), sizeof i);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS)
            return 3;
    }
    return 0;
}

// Returns only if the key cannot be opened; the parent then sees a normal exit where it expects a
// death by signal.
int WriteBigValuesForEver() {
    for (DWORD i = 0;; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kSharedKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return 2;
        }
        const std::vector<BYTE> data = BigValue(i);
        const std::string name = "big" + std::to_string(i);
        RegSetValueExA(key, name.c_str(), 0, REG_BINARY, data.data(),
                       static_cast<DWORD>(data.size()));
        RegCloseKey(key);
    }
}

// Runs while the binary's globals are initialised. In the parent the role is not set and it
// returns 0 at once; in a child it does not return, because _exit ends the process here.
const int kChildRole = [] {
    const char* role = std::getenv("REGISTRY_TEST_ROLE");
    if (!role)
        return 0;
    // Has to come before the first registry call, so that the child writes to the file of the test
    // that started it.
    RegistrySetDatabasePath(std::getenv("REGISTRY_TEST_DB"));
    const int rc = std::strcmp(role, "forever") == 0
                       ? WriteBigValuesForEver()
                       : WriteValues(std::getenv("REGISTRY_TEST_PREFIX"));
    // _exit does not flush the stdio buffers, so messages still held there would be lost without
    // this.
    std::fflush(nullptr);
    _exit(rc);
}();

// The child's own variables go before the inherited ones, so getenv finds them first. The array
// holds pointers into "variables", which must not change or go away before the spawn.
pid_t StartChild(const std::string& db, const std::string& role, const std::string& prefix) {
    std::vector<std::string> variables = {"REGISTRY_TEST_ROLE=" + role, "REGISTRY_TEST_DB=" + db,
                                          "REGISTRY_TEST_PREFIX=" + prefix};
    std::vector<char*> env;
    for (std::string& variable : variables)
        env.push_back(variable.data());
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(nullptr);
    // Leads to the running binary whatever its name or directory. It is an array because argv
    // takes pointers to writable characters.
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, env.data()), 0);
    return pid;
}

// Returns the raw status, so callers can tell an exit code from a death by signal.
int WaitForExit(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
}

// A key that does not exist yet counts as 0 values, which the polling loop below needs while the
// child is still starting.
DWORD ValueCount(HKEY root, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return values;
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    // Both start on a file that does not exist yet, so they also race to lay out the tables.
    const pid_t first = StartChild(path_, "write", "first");
    const pid_t second = StartChild(path_, "write", "second");
    const int firstStatus = WaitForExit(first);
    const int secondStatus = WaitForExit(second);
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
    ASSERT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSharedKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const char* prefix : {"first", "second"}) {
        for (DWORD i = 0; i < kValuesPerWriter; ++i) {
            const std::string name = prefix + std::to_string(i);
            // The start value lies outside 0 to 999, so a call that succeeds without writing the
            // data is noticed.
            DWORD data = 0xFFFFFFFF, size = sizeof data;
            ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&data), &size),
                      ERROR_SUCCESS)
                << name;
            EXPECT_EQ(data, i);
        }
    }
    RegCloseKey(key);
    // 2000 in total: besides the values just read there are no others.
    EXPECT_EQ(ValueCount(HKEY_CURRENT_USER, kSharedKey), 2 * kValuesPerWriter);
}

TEST_F(RegistryTest, AWriterKilledMidWayLeavesAConsistentFile) {
    const pid_t writer = StartChild(path_, "forever", "");
    // Let it get well into its writing; the kill then lands at some point of some write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Waits for 40 values but at most 120 seconds. If time runs out the test goes on, and the
    // count at the end fails it.
    while (ValueCount(HKEY_CURRENT_USER, kSharedKey) < 40 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(kill(writer, SIGKILL), 0);
    const int status = WaitForExit(writer);
    // kill also succeeds on a child that has exited but was not yet waited for, so only the status
    // proves that the writer was still running.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;

    sqlite3* db = nullptr;
    // Opened past the registry code, to check the file itself. It is opened for writing because
    // SQLite may have to roll back an unfinished write first; without the create flag a missing
    // file is an error.
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // SQLite answers with the single row "ok" when it finds no damage.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSharedKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD count = 0;
    for (DWORD i = 0;; ++i) {
        char name[32];
        DWORD length = sizeof name;
        // With one spare byte, a value that is one byte too long is still returned and then fails
        // the size check.
        std::vector<BYTE> data(kBigValueSize + 1);
        DWORD size = static_cast<DWORD>(data.size());
        const LONG rc = RegEnumValueA(key, i, name, &length, nullptr, nullptr, data.data(), &size);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        DWORD index = 0;
        // The index comes from the name, not from the position in the list: "big17" must hold
        // exactly what BigValue(17) builds.
        ASSERT_EQ(std::sscanf(name, "big%u", &index), 1) << name;
        ASSERT_EQ(size, kBigValueSize) << name;
        data.resize(size);
        EXPECT_EQ(data, BigValue(index)) << name << " is torn";
        ++count;
    }
    // The 40 values seen before the kill were already stored, so they must have survived it.
    EXPECT_GE(count, 40u);
    EXPECT_EQ(SetString(key, "after", "the crash"), ERROR_SUCCESS) << "the file takes writes";
    RegCloseKey(key);
}

TEST_F(RegistryTest, ThreadsShareHandlesAndLoseNoWrite) {
    constexpr int kThreads = 8;
    constexpr DWORD kPerThread = 100;
    HKEY shared = Create(HKEY_CURRENT_USER, kSharedKey);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so no lock is needed; the main thread reads the slots
    // after joining.
    std::vector<LONG> failures(kThreads, ERROR_SUCCESS);
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads run. The rest is taken by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (DWORD i = 0; i < kPerThread; ++i) {
                const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                // Half through the handle all threads share, half through one of their own.
                HKEY key = shared;
                // For even numbers the open is skipped and the shared handle stays in use; for odd
                // ones the call replaces it with a new handle, closed again further down.
                if (i % 2 && RegOpenKeyExA(HKEY_CURRENT_USER, kSharedKey, 0, KEY_ALL_ACCESS,
                                           &key) != ERROR_SUCCESS) {
                    failures[t] = ERROR_GEN_FAILURE;
                    return;
                }
                LONG rc = RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                         reinterpret_cast<const BYTE*>(&i), sizeof i);
                DWORD back = 0, size = sizeof back;
                if (rc == ERROR_SUCCESS) {
                    // Reads back at once through the handle that wrote, while the other threads go
                    // on writing.
                    rc = RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(&back), &size);
                }
                if (key != shared)
                    RegCloseKey(key);
                if (rc != ERROR_SUCCESS || back != i) {
                    failures[t] = rc != ERROR_SUCCESS ? rc : ERROR_INVALID_DATA;
                    return;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], ERROR_SUCCESS) << "thread " << t;
    // Thread and number together make the names unique, as in "t3_17", so 8 * 100 values must be
    // there.
    EXPECT_EQ(ValueCount(HKEY_CURRENT_USER, kSharedKey), kThreads * kPerThread);
    RegCloseKey(shared);
}

TEST_F(RegistryTest, TheFileIsPrivateAndSettingsLiveInIt) {
    // Changes the setting from its default and makes sure the file exists before its mode is read.
    ASSERT_EQ(RegistrySetAdministrator(FALSE), ERROR_SUCCESS);
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Another file, then back: a new connection reads the setting from the file.
    const std::string other = dir_ + "/other.db";
    ASSERT_EQ(RegistrySetDatabasePath(other.c_str()), ERROR_SUCCESS);
    // Starts as FALSE, so the TRUE expected from the new file can only come from the call.
    BOOL administrator = FALSE;
    ASSERT_EQ(RegistryIsAdministrator(&administrator), ERROR_SUCCESS);
    EXPECT_TRUE(administrator) << "a new computer's default";
    ASSERT_EQ(RegistrySetDatabasePath(path_.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegistryIsAdministrator(&administrator), ERROR_SUCCESS);
    EXPECT_FALSE(administrator);
}

TEST_F(RegistryTest, TheDefaultFileLivesInTheSimulatedComputersDirectory) {
    const std::string simhostDir = dir_ + "/state/computer";
    ASSERT_EQ(setenv("SIMHOST_DIR", simhostDir.c_str(), 1), 0);
    // Null drops the path set by the fixture, so the default is worked out from the environment
    // again.
    ASSERT_EQ(RegistrySetDatabasePath(nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegistryGetDatabasePath(), simhostDir + "/registry.db");
    // Neither the directory nor its parent exists yet; the first write has to make both and then
    // the file. Only the owner may enter the directory or read the file.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software"));
    struct stat info {};
    ASSERT_EQ(stat((simhostDir + "/registry.db").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(simhostDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Without SIMHOST_DIR the path falls back to a place under HOME. The change shows without
    // another call to RegistrySetDatabasePath, and only the path is checked here.
    ASSERT_EQ(unsetenv("SIMHOST_DIR"), 0);
    ASSERT_EQ(setenv("HOME", dir_.c_str(), 1), 0);
    EXPECT_EQ(RegistryGetDatabasePath(), dir_ + "/.local/state/simhost/default/registry.db");
}

}  // namespace
