/*
 * Decodes PNG data into 0xAARRGGBB pixels with libpng's simplified API. The file variant reads the
 * whole file and hands its bytes to the memory variant, which reads the header, checks the size
 * and only then allocates and decodes.
 */
#include "win32/image_pixels.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace win32 {

std::optional<ImagePixels> DecodePng(std::span<const BYTE> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    // Blue, green, red, alpha in memory: a little-endian 0xAARRGGBB.
    image.format = PNG_FORMAT_BGRA;
    // The size is checked before the buffers below are made from it: at the limit of 4096 by 4096,
    // bgra alone takes 64 MiB.
    if (image.width == 0 || image.height == 0 || image.width > kLargestPictureSide ||
        image.height > kLargestPictureSide) {
        png_image_free(&image);
        return std::nullopt;
    }
    ImagePixels pixels;
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    std::vector<BYTE> bgra(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for packed rows from the top, which the index i * 4 relies on.
    if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    pixels.argb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
    for (std::size_t i = 0; i < pixels.argb.size(); ++i) {
        const BYTE* pixel = bgra.data() + i * 4;
        // Bytes 10 20 30 FF (hex) become 0xFF302010, whatever the host's byte order.
        pixels.argb[i] =
            static_cast<std::uint32_t>(pixel[0]) | static_cast<std::uint32_t>(pixel[1]) << 8 |
            static_cast<std::uint32_t>(pixel[2]) << 16 | static_cast<std::uint32_t>(pixel[3]) << 24;
    }
    return pixels;
}

std::optional<ImagePixels> DecodePngFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    return DecodePng(bytes);
}

}  // namespace win32
