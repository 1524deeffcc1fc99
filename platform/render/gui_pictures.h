// Pictures in the graphical renderer: the resource bundles' bitmaps and icons, and the bitmaps
// programs make from bits, as the platform decodes them (win32::ReadImagePixels), never drawn by
// hand here. FLTK's thread only: the decoded images are kept for it.
#pragma once

#include <memory>
#include <optional>

#include "win32/image_pixels.h"
#include "win32/resource.h"

namespace render {

// Draws the picture in the box (x, y, w, h) of the current FLTK window: scaled to the box when
// `stretch` (as StretchBlt and TransparentBlt draw), else at its own size from the box's top
// left corner, cut to the box. Pixels of the `transparent` colour are left out (TransparentBlt's
// key colour). False when the picture has no pixels (a system picture, a bitmap made without
// bits), so the caller draws what it did before.
bool DrawPicture(HANDLE image, int x, int y, int w, int h, bool stretch,
                 std::optional<COLORREF> transparent = std::nullopt);
// The same for pixels kept beside a drawing (a picture whose handle its program freed after
// painting with it, as a paint routine's own CBitmap is).
bool DrawPixels(const std::shared_ptr<const win32::ImagePixels>& pixels, int x, int y, int w, int h,
                bool stretch, std::optional<COLORREF> transparent = std::nullopt);

}  // namespace render
