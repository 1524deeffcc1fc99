/*
 * Launches a probe program through WinExec and waits for the file it writes, then checks which
 * names WinExec and ShellExecuteA refuse and with what code. The result of a launch is seen
 * through that file, whose path travels in an environment variable set before the call. The tests
 * change process-wide state, namely the environment and the current directory, so the order of
 * changing and putting back matters to whatever runs later in the same process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "win32/errors.h"
#include "win32/launch.h"

namespace {

// The probe program sits beside the test binary, as the suite's programs sit together.
std::string WaitForFile(const std::string& path) {
    // Polls for at most 500 times 20 ms, about ten seconds. On timeout it returns a text that no
    // expected output equals, so the comparison fails with a readable message instead of hanging.
    for (int i = 0; i < 500; ++i) {
        std::ifstream file(path);
        if (file) {
            std::stringstream text;
            text << file.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "(never written)";
}

}  // namespace

TEST(WinExec, StartsAProgramOfOurOwnDirectoryWhateverTheNamesCase) {
    const std::string out = ::testing::TempDir() + "winexec-" + std::to_string(getpid());
    // A leftover file of the same name would satisfy the wait before the probe had run.
    unlink(out.c_str());
    setenv("WINEXEC_PROBE_OUT", out.c_str(), 1);
    // WinExec reports success by a value above 31, and smaller values are error codes. The quotes
    // group two words into one argument, so the probe's output has two lines and not three.
    EXPECT_GT(WinExec("WinExec_Probe.EXE hello \"two words\"", 5), 31u);
    EXPECT_EQ(WaitForFile(out), "hello\ntwo words\n");
    unlink(out.c_str());
}

TEST(WinExec, RefusesWhatIsNotInOurDirectory) {
    // A path names only the program; it is still looked for beside us, where there is none.
    EXPECT_EQ(WinExec("/bin/true", 5), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec("no_such_program.exe", 5), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec("", 5), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec(nullptr, 5), static_cast<UINT>(ERROR_FILE_NOT_FOUND));

    // Never the current directory, even when a program of that name is there.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // mkdtemp writes the generated name over the X characters, so it needs the string's own
    // writable buffer.
    std::string directory = ::testing::TempDir() + "winexec-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(directory.data()), nullptr);
    const std::string script = directory + "/cwdonly";
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    // Made executable so that a refusal cannot be put down to missing permission.
    chmod(script.c_str(), 0700);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    EXPECT_EQ(WinExec("cwdonly", 5), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(chdir(previous), 0);
    unlink(script.c_str());
    rmdir(directory.c_str());
}

TEST(ShellExecute, OpensOnlyWebAddressesAndOnlyWithADisplay) {
    const char* display = getenv("DISPLAY");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // variable is unset.
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // ShellExecuteA returns its status as a small integer dressed as an HINSTANCE, so it is turned
    // back into a number to compare.
    const auto code = [](HINSTANCE result) { return reinterpret_cast<INT_PTR>(result); };
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "http://example.invalid/", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "file:///etc/passwd", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "edit", "http://example.invalid/", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, 1)), SE_ERR_FNF);
    if (!saved.empty()) {
        setenv("DISPLAY", saved.c_str(), 1);
    }
}
