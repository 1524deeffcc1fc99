// A picture's pixels, for whoever shows it outside the models (the graphical renderer, a real
// panel's icon): the PNG file of a resource bundle's bitmap or icon decoded, or the 32-bit bits
// a program gave CreateBitmap. The models themselves (sizes, ids) stay in resource.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win32/types.h"

namespace win32 {

struct ImagePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, rows from the top, width * height of them
};

// Pictures larger than this on a side are refused: the suite's are at most a few hundred
// pixels, and a damaged header must not make us allocate gigabytes.
inline constexpr int kLargestPictureSide = 4096;

// The pixels of a picture handle, shared and never changed: a resource's file is decoded once
// for the process, however often it is loaded. Null for a handle that names no picture, a
// system picture (which has none of ours), a bitmap made without bits, or a file that does not
// decode. Whoever keeps the pointer keeps the pixels after the handle is freed.
std::shared_ptr<const ImagePixels> ImagePixelsOf(HANDLE image);

// A PNG's pixels; nothing for bytes or a file that are not a PNG of a sane size.
std::optional<ImagePixels> DecodePng(std::span<const BYTE> bytes);
std::optional<ImagePixels> DecodePngFile(const std::string& path);

}  // namespace win32
