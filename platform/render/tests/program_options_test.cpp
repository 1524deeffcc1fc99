// A program's Linux options: --headless, --gui, --text and --help are ours, an unknown "--" option
// is named and refused, and every other word is the program's own Windows command line, untouched.
#include <gtest/gtest.h>

#include "render/program_host.h"
#include "render/renderer.h"

namespace {

// Runs each row through the real parser and checks the exit code, the command line and what was
// printed. No exit code means that the program goes on.
TEST(ProgramOptions, LinuxOptionsAreReadAndTheRestIsTheWindowsCommandLine) {
    const struct {
        std::vector<const char*> args;
        // When false, the parser gets a null command line, and a plain word is then refused with
        // code 2.
        bool takesCommandLine;
        std::optional<int> exitCode;
        bool headless;
        const char* commandLine;
    } cases[] = {
        {{"--headless", "/s", "-Embedding", "file"},
         true,
         std::nullopt,
         true,
         "/s -Embedding file"},
        {{}, true, std::nullopt, false, ""},
        {{"--help"}, true, 0, false, ""},
        {{"--bogus"}, true, 2, false, ""},
        {{"word"}, false, 2, false, ""},
        {{"--gui", "--headless"}, true, 2, false, ""},  // one renderer at most
        {{"--gui", "--text"}, true, 2, false, ""},
    };
    for (const auto& c : cases) {
        // The first entry is the program's name, as in main, so the options start at index 1.
        std::vector<const char*> argv = {"program"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        render::ProgramOptions options;
        std::string commandLine;
        // Both streams are captured around the call alone and released before the checks, so that
        // a failed check can still print its own message.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const std::optional<int> code = render::ReadProgramOptions(
            static_cast<int>(argv.size()), argv.data(), "program", "A program.", options,
            c.takesCommandLine ? &commandLine : nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.exitCode);
        // The flag is compared only when the program goes on; a refused row such as `--gui
        // --headless` says nothing about it.
        if (!code) {
            EXPECT_EQ(options.headless, c.headless);
        }
        // Checked for refused rows too: their command line must stay empty.
        EXPECT_EQ(commandLine, c.commandLine);
        // The number of arguments tells the two kinds of refusal apart: a single one is unknown or
        // unwanted, several are options that exclude each other. A new refused row has to fit this
        // split or the checks need another condition.
        if (code == 2 && c.args.size() == 1) {
            EXPECT_NE(err.find(std::string("program: ") +
                               "The following argument was not "
                               "expected: " +
                               c.args.front()),
                      std::string::npos)
                << err;
        }
        if (code == 2 && c.args.size() > 1) {
            EXPECT_NE(err.find("excludes"), std::string::npos) << err;
        }
        if (code == 0) {
            EXPECT_NE(out.find("Exit codes: 0 done"), std::string::npos) << out;
        }
    }
}

// The rows pin the precedence: the first offers a display and a terminal and still gets no
// renderer, because headless is set.
TEST(ChooseRenderer, AWindowOnADisplayElseTheTextViewWhereThePersonIs) {
    using render::RendererKind;
    const struct {
        bool headless, gui, text, display, inTerminal, inputTerminal;
        RendererKind kind;
    } cases[] = {
        {true, false, false, true, true, true, RendererKind::None},
        {false, false, false, false, true, true, RendererKind::Text},
        {false, false, false, false, false, true, RendererKind::TextOnTty},  // `ravlan | tee log`
        {false, false, false, false, false, false, RendererKind::None},      // a pipe or a service
        {false, false, false, true, true, true,
         RendererKind::Graphical},  // a terminal on a desktop
        {false, false, false, true, false, false, RendererKind::Graphical},  // started from a menu
        {false, false, true, true, true, true, RendererKind::Text},          // --text
        {false, false, true, true, false, true, RendererKind::TextOnTty},
        {false, true, false, false, true, true,
         RendererKind::Graphical},  // --gui, said if it fails
    };
    for (const auto& c : cases) {
        // Filled by hand, so neither the DISPLAY nor the terminal of the test run affects the
        // outcome.
        render::RendererEnvironment environment;
        environment.headless = c.headless;
        environment.forceGraphical = c.gui;
        environment.forceText = c.text;
        environment.hasDisplay = c.display;
        environment.inTerminal = c.inTerminal;
        environment.inputTerminal = c.inputTerminal;
        EXPECT_EQ(render::ChooseRenderer(environment), c.kind)
            << c.headless << c.gui << c.text << c.display << c.inTerminal << c.inputTerminal;
    }
}

}  // namespace
