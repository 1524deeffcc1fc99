#include "about_picture.h"

#include <png.h>

#include <vector>

HBITMAP DecodePicture(std::span<const BYTE> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return nullptr;
    }
    // Blue, green, red, alpha: the byte order of a 32-bit device-independent bitmap.
    image.format = PNG_FORMAT_BGRA;
    constexpr png_uint_32 kLargest = 4096;  // far above the box's 92 x 118; bounds the memory
    if (image.width == 0 || image.height == 0 || image.width > kLargest ||
        image.height > kLargest) {
        png_image_free(&image);
        return nullptr;
    }
    std::vector<BYTE> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 32,
                        pixels.data());
}
