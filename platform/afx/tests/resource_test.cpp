// The resource calls over a registered bundle: exact strings, menus, accelerators, pictures and
// the version block.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "afxwin.h"
#include "win32/resource_version.h"

namespace {

// Each test gets its own registered bundle, and `module` is valid from SetUp until TearDown
// unregisters it. Calls without a module argument, such as LoadMenu(114), depend on this bundle
// being the one the program resolves to.
class ResourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A directory of this test's own: ctest runs each test in its own process, at the same
        // time, and a shared file would be rewritten under another test's reading.
        std::string pattern = ::testing::TempDir() + "resource_test_XXXXXX";
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // writable string and is read back afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        // A 24 x 16 PNG header is all the picture model reads.
        const unsigned char png[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                       'I',  'H', 'D', 'R', 0,    0,    0,    24,   0, 0, 0, 16};
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before anything can read it. Width and height are the last two groups of four bytes,
        // high byte first: 0, 0, 0, 24 and 0, 0, 0, 16.
        std::ofstream(directory + "/strip.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png), sizeof png);
        auto bundle = std::make_shared<win32::ResourceBundle>();
        bundle->moduleName = "Ravdemo.exe";
        bundle->directory = directory;
        bundle->strings = {{1021, "Radio is ON    "}, {14, "Double click to launch Ravlan"}};
        bundle->menus = {{114,
                          {{"Popup Menu",
                            0,
                            0,
                            {{"&Launch Ravlan", 32771, 0, {}},
                             {"", 0, MF_SEPARATOR, {}},
                             {"&Exit", 32773, 0, {}}}}}}};
        bundle->accelerators = {{128, {{FVIRTKEY | FCONTROL, 'P', 32776}}}};
        bundle->images = {{win32::ImageKind::Bitmap, 115, "strip.png"}};
        win32::VersionResource version;
        version.strings = {{"ProductVersion", "1, 52, 001"}};
        bundle->version = version;
        module = win32::RegisterResourceBundle(bundle);
    }
    void TearDown() override {
        win32::UnregisterResourceBundle(module);
        // With an error code passed in, a failed removal neither throws nor fails the test.
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    std::string directory;
    HINSTANCE module = nullptr;
};

TEST_F(ResourceTest, StringsAreExactAndMissingOnesFail) {
    char buffer[64];
    // The count leaves out the terminator and keeps the trailing blanks: 11 characters and 4
    // blanks make 15.
    EXPECT_EQ(LoadStringA(module, 1021, buffer, sizeof buffer), 15);
    EXPECT_STREQ(buffer, "Radio is ON    ");
    // Six bytes hold five characters and the terminator, so the result is "Radio" and 5.
    EXPECT_EQ(LoadStringA(module, 1021, buffer, 6), 5);  // cut to fit
    EXPECT_STREQ(buffer, "Radio");
    EXPECT_EQ(LoadStringA(module, 9999, buffer, sizeof buffer), 0);
    CString text;
    EXPECT_TRUE(text.LoadString(14));  // the first bundle registered is the program's own
    EXPECT_EQ(text, "Double click to launch Ravlan");
}

TEST_F(ResourceTest, MenusAreBuiltFromTheTable) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(114));
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // The separator counts as an item, which puts Exit at position 2.
    EXPECT_EQ(popup->GetMenuItemCount(), 3u);
    EXPECT_EQ(popup->GetMenuItemID(2), 32773u);
    EXPECT_TRUE(popup->DeleteMenu(32771, MF_BYCOMMAND));
    EXPECT_EQ(popup->GetMenuItemCount(), 2u);
    // The item sits in the popup, yet the call on the outer menu finds it, because a search by
    // command goes down into submenus. The result is the previous state, 0 for unchecked; an
    // unknown command such as 1 gives -1.
    EXPECT_EQ(menu.CheckMenuItem(32773, MF_BYCOMMAND | MF_CHECKED), 0u);
    EXPECT_EQ(menu.GetMenuState(32773, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(menu.CheckMenuItem(1, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(ResourceTest, AcceleratorsTurnKeysIntoCommands) {
    const HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCEA(128));
    ASSERT_NE(table, nullptr);
    ACCEL entry{};
    EXPECT_EQ(CopyAcceleratorTableA(table, &entry, 1), 1);
    EXPECT_EQ(entry.cmd, 32776);
    MSG plain{nullptr, WM_KEYDOWN, 'P', 0, 0, {0, 0}};
    EXPECT_EQ(TranslateAcceleratorA(nullptr, table, &plain), 0);  // Ctrl is not down
    DestroyAcceleratorTable(table);
}

TEST_F(ResourceTest, PicturesKeepTheirSizeAndImageListsCountTheirImages) {
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(115));
    BITMAP info{};
    ASSERT_EQ(bitmap.GetBitmap(&info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 24);
    EXPECT_EQ(info.bmHeight, 16);
    CImageList images;
    ASSERT_TRUE(images.Create(8, 16, ILC_COLOR8 | ILC_MASK, 0, 1));
    // Add cuts the strip into cells of the list's width, 24 / 8 = 3 images, and returns the index
    // of the first one.
    EXPECT_EQ(images.Add(&bitmap, RGB(255, 255, 255)), 0);
    EXPECT_EQ(images.GetImageCount(), 3);
    EXPECT_FALSE(CBitmap().LoadBitmap(116));
}

TEST_F(ResourceTest, TheVersionBlockIsFoundByTheModulesFileName) {
    DWORD handle = 1;
    // The path and the letter case do not matter to the match with "Ravdemo.exe", nor does a
    // missing extension below. The handle starts at 1 so that the 0 written to it can be seen.
    const DWORD size = GetFileVersionInfoSizeA("C:\\Program Files\\Halvo\\RAVDEMO.EXE", &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA("ravdemo", 0, size, block.data()));
    LPVOID value = nullptr;
    UINT length = 0;
    // The value returned points into `block`, which must therefore outlive its use.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductVersion", &value,
                               &length));
    EXPECT_STREQ(static_cast<const char*>(value), "1, 52, 001");
    // The length counts the terminator: 10 characters and 1.
    EXPECT_EQ(length, 11u);
    EXPECT_FALSE(
        VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Missing", &value, &length));
    EXPECT_EQ(GetFileVersionInfoSizeA("Other.exe", &handle), 0u);
}

}  // namespace
