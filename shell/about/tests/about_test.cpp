// The About box: its texts as rules, the picture decoded by libpng, and the dialog itself on a
// user-interface thread of the manual clock with "Ravres.dll" present, missing or broken, and
// the hyperlink's fallback through ".htm"'s open command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "about_dlg.h"
#include "about_picture.h"
#include "about_text.h"
#include "afx/controls/automation.h"
#include "afx/controls/message_box.h"
#include "ravlan_ids.h"
#include "ravlan_resources.h"
#include "registry/registry.h"
#include "win32/clock.h"
#include "win32/launch.h"
#include "win32/module.h"
#include "win32/tests/thread_helpers.h"

#ifndef ABOUT_ART_DIRECTORY
// A relative default, so the tests then depend on the directory they are started from.
#define ABOUT_ART_DIRECTORY "resources/art"
#endif

namespace {

// Reads the file in binary form. A file that cannot be opened gives an empty vector, not an error,
// so the caller has to check the size.
std::vector<BYTE> ArtFile(const char* name) {
    std::ifstream file(std::string(ABOUT_ART_DIRECTORY) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(AboutTextTest, DriverAndUtilityVersions) {
    EXPECT_EQ(DriverVersionText(0, 0), "0.0.000");
    // The low half 0x0034 is 52, and the build is padded to three digits.
    EXPECT_EQ(DriverVersionText(0x00010034, 1), "1.52.001");
    // The high half is read as unsigned, 65535 and not -1, and a build of four digits is not cut.
    EXPECT_EQ(DriverVersionText(0xFFFF0002, 1234), "65535.2.1234");
    EXPECT_EQ(UtilityVersionText("1, 52, 001"), "1.52.001");
    EXPECT_EQ(UtilityVersionText("1, 52, 0, 1"), "1.52.0, 1");  // the first two only
    // Without any ", " the text comes back unchanged.
    EXPECT_EQ(UtilityVersionText("2.0"), "2.0");
}

TEST(AboutTextTest, HyperlinkCommandCutsAtThePlaceholder) {
    const std::string address = "https://www.halvo.example/";
    // Covers a quoted placeholder, a bare one with an argument behind it, both at once, and none.
    // The expected texts leave out the blank and the address, which the loop adds. Where a blank
    // stood before the placeholder it remains, so the full command has two.
    const struct {
        const char* command;
        const char* expected;
    } cases[] = {
        {"\"C:\\Browser\\browse.exe\" -nohome \"%1\"", "\"C:\\Browser\\browse.exe\" -nohome "},
        {"browse.exe %1 -x", "browse.exe "},
        {"browse.exe -x %1 \"%1\"", "browse.exe -x %1 "},  // the quoted one wins
        {"browse.exe", "browse.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HyperlinkCommand(c.command, address), std::string(c.expected) + " " + address);
    }
}

TEST(AboutTextTest, ShellExecuteErrorTexts) {
    EXPECT_EQ(ShellExecuteErrorText(0), "The operating system is out\nof memory or resources.");
    EXPECT_EQ(ShellExecuteErrorText(26), "A sharing violation occurred. ");
    EXPECT_EQ(ShellExecuteErrorText(31),
              "There is no application associated\nwith the given filename extension.");
    EXPECT_EQ(ShellExecuteErrorText(32), "The specified dynamic-link library was not found.");
    // 1 and -5 have no text of their own and take the default branch.
    EXPECT_EQ(ShellExecuteErrorText(1), "Unknown Error (1) occurred.");
    EXPECT_EQ(ShellExecuteErrorText(-5), "Unknown Error (-5) occurred.");
}

TEST(AboutPictureTest, ThePictureDecodesAndBrokenBytesDoNot) {
    const std::vector<BYTE> png = ArtFile("halvo_bmp1_about.png");
    // Catches a missing art file, and also protects the arithmetic below: with at least 101 bytes,
    // size - 20 cannot wrap around, and the corrupting loop changes at least the bytes 60, 67 and
    // 74.
    ASSERT_GT(png.size(), 100U);
    const HBITMAP bitmap = DecodePicture(png);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
    // The picture has the size of the dialog's PictureRect, so it is drawn there without scaling.
    EXPECT_EQ(info.bmWidth, 92);
    EXPECT_EQ(info.bmHeight, 118);
    DeleteObject(bitmap);

    // Half of a file of more than 100 bytes still holds the PNG signature and the header chunk,
    // which end at byte 33. The input therefore starts like a real picture and breaks off later.
    std::vector<BYTE> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    std::vector<BYTE> corrupt = png;
    // Starts behind the signature and header chunk and changes every seventh byte, so the damage
    // lies in the later chunks and not in the first bytes.
    for (std::size_t i = 60; i < corrupt.size() - 20; i += 7) {
        corrupt[i] ^= 0x5A;
    }
    // The empty input is refused before libpng sees it, and the "BM" bytes fail the PNG signature.
    // The size is printed on failure to tell which of the four inputs was accepted.
    for (const auto& bytes :
         {std::vector<BYTE>{}, std::vector<BYTE>{'B', 'M', 0, 0}, truncated, corrupt}) {
        EXPECT_EQ(DecodePicture(bytes), nullptr) << bytes.size();
    }
}

// "Ravres.dll" is on the emulated drive while `present`.
class DriveModules : public win32::ModuleSource {
  public:
    // Answers with error 0 and a path, or with an error and no path. The name is compared exactly,
    // case included.
    win32::ModuleLocation Find(const std::string& name) override {
        if (present && name == "Ravres.dll") {
            return {0, "C:\\Program Files\\Halvo\\Ravres.dll"};
        }
        return {ERROR_MOD_NOT_FOUND, ""};
    }
    std::string ProgramDirectory() override { return "C:\\Program Files\\Halvo"; }
    // Read at each lookup, so a test can still change it after SetUp has installed the source, as
    // long as it does so before the dialog loads the library.
    bool present = true;
};

// The simulated shell's answer, as a scenario sets it.
class FixedShell final : public win32::ShellSource {
  public:
    explicit FixedShell(INT_PTR answer) : answer(answer) {}
    // Notes the file and gives the preset answer, whatever the first argument is. A value above 32
    // counts as a successful open, as with ShellExecute.
    std::optional<INT_PTR> Open(const std::string&, const std::string& file) override {
        opened.push_back(file);
        return answer;
    }
    INT_PTR answer;
    std::vector<std::string> opened;
};

// Runs the real dialog on a thread of its own while the test thread drives the clock and inspects
// the windows. Each test gets a registry database in a fresh temporary directory, so ".htm" keys
// written by one test do not reach another. Message boxes go to the hook, which records them as
// "caption: text" and answers OK, so nothing waits for a user.
class AboutBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/about_test.XXXXXX";
        // mkdtemp replaces the X characters in the array itself, which is why pattern is not a
        // pointer to a literal and why directory is copied from it afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(RegistrySetDatabasePath((directory + "/registry.db").c_str()), ERROR_SUCCESS);
        module = win32::RegisterResourceBundle(RavlanResources());
        // The link's cursor is looked up through this handle, so it has to be set before a dialog
        // opens.
        AfxSetResourceHandle(module);
        win32::SetModuleSource(modules);
    }
    void TearDown() override {
        // First, because a dialog still open after a failed check would otherwise go on running
        // while its resources and sources are taken away. The temporary directory goes last, after
        // the registry has been pointed away from it.
        Close();
        win32::SetShellSource(nullptr);
        win32::SetModuleSource(nullptr);
        AfxSetResourceHandle(nullptr);
        win32::UnregisterResourceBundle(module);
        RegistrySetDatabasePath(nullptr);
        std::filesystem::remove_all(directory);
    }

    // Returns once the dialog has settled and its window is found by caption. The assertions leave
    // only this function, not the calling test.
    void Open(ULONG version = 0, ULONG build = 0) {
        thread = win32::testing::StartThread([this, version, build] {
            CAboutDlg about(version, build);
            about.DoModal();
            // Read after DoModal returns but before the dialog object is destroyed, since its
            // destructor deletes the bitmap. The flag therefore means something only after Close.
            hadPicture = about.Picture() != nullptr;
        });
        ASSERT_TRUE(clock->RunUntilIdle());
        window = FindWindowA(nullptr, "About Ravlan");
        ASSERT_NE(window, nullptr);
    }
    void Close() {
        // Makes a second call harmless: tests close the dialog themselves, and TearDown calls this
        // again.
        if (thread == nullptr) {
            return;
        }
        if (IsWindow(window)) {
            // OK ends DoModal, but only once the click has been processed, so the clock has to run
            // before the thread is joined.
            afx::ClickControl(afx::FindControl(window, IDOK));
        }
        clock->RunUntilIdle();
        win32::testing::Join(thread);
        thread = nullptr;
    }
    std::string Text(int id) { return afx::DescribeWindow(afx::FindControl(window, id)).text; }
    // A "Ravres.dll" whose picture resource holds these bytes (or none at all).
    static void BrokenLibrary(std::optional<std::vector<BYTE>> picture) {
        auto bundle = std::make_shared<win32::ResourceBundle>();
        bundle->moduleName = "Ravres.dll";
        bundle->strings = {{3, "broken"}};
        // Without a value the bundle has no picture resource and FindResource fails. With one, the
        // bytes get as far as the decoder. The string is present either way.
        if (picture) {
            bundle->data = {{"Halvo_BMP", 1, "", *picture}};
        }
        win32::RegisterModule({"Ravres.dll", {}, bundle});
    }

    std::string directory;
    win32::ManualClockScope clock;
    std::shared_ptr<DriveModules> modules = std::make_shared<DriveModules>();
    HINSTANCE module = nullptr;
    HANDLE thread = nullptr;
    HWND window = nullptr;
    // Written on the dialog's thread and read on the test's, hence atomic.
    std::atomic<bool> hadPicture{false};
    std::vector<std::string> boxes;
    // Declared after boxes, so it is destroyed first and its callback cannot outlive the vector it
    // fills.
    afx::MessageBoxHookScope hook{[this](const afx::MessageBoxRequest& box) {
        boxes.push_back(box.caption + ": " + box.text);
        return IDOK;
    }};
};

TEST_F(AboutBoxTest, ShowsTheVersionsTheLibrarysTextAndItsPicture) {
    Open();
    // Open's default version and build are 0, which is what the dialog is given when no adapter is
    // open.
    EXPECT_EQ(Text(IDC_ABOUT_DRIVER_VERSION), "0.0.000");
    EXPECT_EQ(Text(IDC_ABOUT_UTILITY_VERSION), "1.52.001");
    EXPECT_EQ(Text(IDC_ABOUT_LIBRARY_TEXT),
              "Wireless LAN utilities for Halvo 802.11a/b/g adapters.");
    EXPECT_EQ(Text(IDC_ABOUT_HYPERLINK), MakerWebAddress);
    // The picture is drawn into its rectangle on every paint.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    clock->RunUntilIdle();
    bool drawn = false;
    for (const afx::DrawnItem& item : afx::DrawnItems(window)) {
        // One matching item is enough; the rectangle repeats the numbers of PictureRect.
        drawn = drawn || (item.image != nullptr && item.rect.left == 240 && item.rect.top == 20 &&
                          item.rect.right == 332 && item.rect.bottom == 138);
    }
    EXPECT_TRUE(drawn);
    Close();
    // Checked after Close, because the flag is set when DoModal has returned.
    EXPECT_TRUE(hadPicture);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AboutBoxTest, DriverVersionOfTheCurrentAdapter) {
    Open(0x00020007, 45);
    // 0x00020007 splits into 2 and 7, and build 45 is padded to 045.
    EXPECT_EQ(Text(IDC_ABOUT_DRIVER_VERSION), "2.7.045");
}

TEST_F(AboutBoxTest, WithoutTheLibraryTheBoxOpensWithoutTextOrPicture) {
    // Must come before Open, as the dialog loads the library while it initialises.
    modules->present = false;
    Open();
    EXPECT_EQ(Text(IDC_ABOUT_LIBRARY_TEXT), "");
    EXPECT_EQ(Text(IDC_ABOUT_UTILITY_VERSION), "1.52.001");
    Close();
    EXPECT_FALSE(hadPicture);
    // A missing library is passed over in silence: the error boxes belong to a library that loads
    // but has no usable picture.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AboutBoxTest, APictureThatDoesNotDecodeOrIsMissingShowsItsErrorBox) {
    BrokenLibrary(std::vector<BYTE>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    Open();
    // The text is taken before the picture and does not depend on it, so it appears although the
    // decoding fails.
    EXPECT_EQ(Text(IDC_ABOUT_LIBRARY_TEXT), "broken");
    Close();
    EXPECT_FALSE(hadPicture);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: IPicture interface is not supported\t"});

    // The dialog is opened a second time in the same test, so the first box has to be cleared to
    // leave just the new one for the comparison.
    boxes.clear();
    BrokenLibrary(std::nullopt);
    Open();
    Close();
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: FindResource() Failed\t"});
}

// The link is drawn in its colour (the dialog's WM_CTLCOLORSTATIC answer) with the hand over it;
// a refused open warns with the shell's error and keeps the colour, an open turns it visited.
TEST_F(AboutBoxTest, TheLinksColourCursorAndTheShellsAnswer) {
    // The test's registry has no ".htm" class, so the fallback finds no command and the shell's
    // own result is the one the warning describes.
    auto shell = std::make_shared<FixedShell>(SE_ERR_ACCESSDENIED);
    win32::SetShellSource(shell);
    Open();
    boxes.clear();  // the picture's, which another test's library may lack
    const HWND link = afx::FindControl(window, IDC_ABOUT_HYPERLINK);
    // Forces a repaint and lets it finish before describing the link, so the colour reported is
    // the one the dialog gives now.
    const auto look = [&] {
        InvalidateRect(link, nullptr, FALSE);
        clock->RunUntilIdle();
        return afx::DescribeWindow(link);
    };
    EXPECT_EQ(look().textColor, HyperlinkColor);
    // No background colour is reported, because the dialog sets the text's background mode to
    // transparent.
    EXPECT_FALSE(look().backColor);
    ASSERT_TRUE(afx::MovePointer(link, POINT{2, 2}));
    clock->RunUntilIdle();
    EXPECT_EQ(afx::DescribeWindow(link).cursor, static_cast<UINT>(IDCUR_HAND));

    ASSERT_TRUE(afx::ClickControl(link));
    clock->RunUntilIdle();
    EXPECT_EQ(boxes, std::vector<std::string>{"Halvo Ravlan: Unable to open hyperlink:\n\nThe "
                                              "operating system denied\naccess to the specified "
                                              "file."});
    EXPECT_EQ(look().textColor, HyperlinkColor);

    // Any value above 32 would do. The same link is clicked again, and the object is shared with
    // the installed source, so the new answer applies at once.
    shell->answer = 42;
    ASSERT_TRUE(afx::ClickControl(link));
    clock->RunUntilIdle();
    // Still the one warning from the refused click; the successful one adds none.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(look().textColor, HyperlinkVisitedColor);
    // Both clicks passed the same address, so a refusal does not alter what is opened next.
    EXPECT_EQ(shell->opened, (std::vector<std::string>{MakerWebAddress, MakerWebAddress}));
}

TEST_F(AboutBoxTest, AFailedOpenFallsBackToTheHtmCommandAndThenWarns) {
    // No display here: ShellExecute answers SE_ERR_NOASSOC. Without ".htm" that result stands.
    EXPECT_EQ(OpenHyperlink(nullptr, MakerWebAddress), 31);
    EXPECT_EQ(
        boxes,
        std::vector<std::string>{
            "Halvo Ravlan: Unable to open hyperlink:\n\nThere is no application associated\nwith "
            "the given filename extension."});

    // With the class's command, WinExec runs it: a browser that is not one of ours is not
    // started, and its result is what the warning tells.
    boxes.clear();
    // Writes the default value of a key, creating the key if needed. The length includes the
    // closing NUL, as REG_SZ data should.
    const auto set = [](const char* key, const char* value) {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &opened, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value) + 1));
        RegCloseKey(opened);
    };
    set(".htm", "htmlfile");
    set("htmlfile\\shell\\open\\command", "\"C:\\Browser\\browse.exe\" -nohome \"%1\"");
    // The result is now 2, from WinExec, in place of the 31 that ShellExecute gave. This shows
    // that both registry reads worked and that the later result replaces the earlier one.
    EXPECT_EQ(OpenHyperlink(nullptr, MakerWebAddress), 2);
    EXPECT_EQ(boxes,
              std::vector<std::string>{
                  "Halvo Ravlan: Unable to open hyperlink:\n\nThe specified file was not found."});
}

}  // namespace
