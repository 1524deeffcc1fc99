// Pictures' pixels: the suite's PNGs decoded, a resource decoded once however often it is
// loaded and kept by whoever holds it after the handle is freed, a CreateBitmap's bits kept,
// and what has no pixels (a system icon, a bitmap without bits, bytes that are no PNG) saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "win32/image_pixels.h"
#include "win32/resource.h"

namespace {

// The build has to define ART_DIRECTORY as a string literal, as this file gives it no default.
const std::string kArt = ART_DIRECTORY;

// Reads the file unformatted. A file that cannot be opened gives an empty vector, because an
// iterator over a failed stream equals the end iterator at once, so the caller has to check the
// size.
std::vector<BYTE> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ImagePixels, TheSuitesPicturesDecodeAndBrokenBytesDoNot) {
    const auto icon = win32::DecodePngFile(kArt + "/icon120_skylet_32.png");
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    ASSERT_EQ(icon->argb.size(), 32u * 32u);
    // Alpha is the top byte of each packed value, so shifting right by 24 leaves 0xFF for a fully
    // opaque pixel.
    EXPECT_TRUE(std::any_of(icon->argb.begin(), icon->argb.end(), [](std::uint32_t argb) {
        return (argb >> 24) == 0xFF;
    })) << "an icon has opaque pixels";

    const std::vector<BYTE> whole = FileBytes(kArt + "/bitmap184_button.png");
    // This has to stop the test rather than just report: forming begin() + 64 on a shorter vector
    // is undefined behaviour.
    ASSERT_GT(whole.size(), 64u);
    const std::vector<BYTE> cut(whole.begin(), whole.begin() + 64);
    const std::vector<BYTE> notPng = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_TRUE(win32::DecodePng(whole).has_value());
    EXPECT_FALSE(win32::DecodePng(cut).has_value()) << "a truncated file";
    EXPECT_FALSE(win32::DecodePng(notPng).has_value());
    EXPECT_FALSE(win32::DecodePng({}).has_value());
    EXPECT_FALSE(win32::DecodePngFile(kArt + "/no-such-picture.png").has_value());
}

TEST(ImagePixels, AResourceIsDecodedOnceAndOutlivesItsHandle) {
    auto bundle = std::make_shared<win32::ResourceBundle>();
    bundle->moduleName = "PixelsTest.exe";
    bundle->directory = kArt;
    bundle->images = {{win32::ImageKind::Icon, 120, "icon120_skylet_32.png"},
                      {win32::ImageKind::Bitmap, 184, "bitmap184_button.png"}};
    const HINSTANCE module = win32::RegisterResourceBundle(bundle);

    const HICON first = LoadIconA(module, MAKEINTRESOURCEA(120));
    const HICON second = LoadIconA(module, MAKEINTRESOURCEA(120));
    ASSERT_NE(first, nullptr);
    // The two handles must differ, or the equal pixel pointers below would prove nothing about
    // sharing between separate loads.
    ASSERT_NE(first, second);
    const auto pixels = win32::ImagePixelsOf(first);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels, win32::ImagePixelsOf(second)) << "one picture, decoded once";
    SIZE size{};
    ASSERT_TRUE(win32::DescribeImage(first, nullptr, &size, nullptr));
    EXPECT_EQ(pixels->width, size.cx);
    EXPECT_EQ(pixels->height, size.cy);

    const HBITMAP face = LoadBitmapA(module, MAKEINTRESOURCEA(184));
    const auto kept = win32::ImagePixelsOf(face);
    ASSERT_NE(kept, nullptr);
    // Copied by value while the bitmap is alive, so that the comparison after DeleteObject has
    // something independent of the kept pixels.
    const std::uint32_t corner = kept->argb.front();
    DeleteObject(face);
    EXPECT_EQ(win32::ImagePixelsOf(face), nullptr) << "the handle names nothing now";
    EXPECT_EQ(kept->argb.front(), corner) << "who kept the pixels still has them";
    DestroyIcon(first);
    DestroyIcon(second);
}

TEST(ImagePixels, CreateBitmapKeepsThirtyTwoBitBitsOnly) {
    // Blue, green, red, alpha per pixel, rows from the top.
    const BYTE bits[] = {0x10, 0x20, 0x30, 0xFF, 0x00, 0x00, 0xFF, 0x80};
    const HBITMAP made = CreateBitmap(2, 1, 1, 32, bits);
    const auto pixels = win32::ImagePixelsOf(made);
    ASSERT_NE(pixels, nullptr);
    // The four bytes of a pixel read as one little-endian number: 10 20 30 FF becomes 0xFF302010,
    // and 00 00 FF 80 becomes 0x80FF0000, red at about half opacity. Alpha is kept as given,
    // neither forced to opaque nor multiplied into the colours.
    EXPECT_EQ(pixels->argb, (std::vector<std::uint32_t>{0xFF302010u, 0x80FF0000u}));
    DeleteObject(made);

    const HBITMAP empty = CreateBitmap(2, 1, 1, 32, nullptr);
    EXPECT_EQ(win32::ImagePixelsOf(empty), nullptr);
    DeleteObject(empty);
    // Eight one-bit pixels need a single word-aligned row of two bytes, so the eight bytes of the
    // array are more than enough for this call to read.
    const HBITMAP mono = CreateBitmap(8, 1, 1, 1, bits);
    EXPECT_EQ(win32::ImagePixelsOf(mono), nullptr) << "only 32-bit bits are kept";
    DeleteObject(mono);
    EXPECT_EQ(win32::ImagePixelsOf(LoadIconA(nullptr, IDI_APPLICATION)), nullptr);
    EXPECT_EQ(win32::ImagePixelsOf(nullptr), nullptr);
}

}  // namespace
