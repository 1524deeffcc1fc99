// The About box's picture: the raw "Halvo_BMP" resource decoded by libpng into a bitmap the
// dialog draws. The library is a well-kept decoder; the bytes come from a module we do not
// trust to be whole, so a picture that does not decode is a failure, never a guess.
#pragma once

#include <span>

#include "win32/resource.h"

// A 32-bit bitmap of the picture, or null when the bytes are not a picture. The caller deletes
// it (DeleteObject).
HBITMAP DecodePicture(std::span<const BYTE> bytes);
