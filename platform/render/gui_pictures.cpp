#include "render/gui_pictures.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "win32/image_pixels.h"
#include "win32/resource.h"

namespace render {

namespace {

// One picture as FLTK draws it: its bytes (red, green, blue, alpha) live as long as the image.
struct Decoded {
    std::vector<unsigned char> rgba;
    std::unique_ptr<Fl_RGB_Image> image;
    std::map<std::pair<int, int>, std::unique_ptr<Fl_Image>> scaled;
};

// By the platform's pixels (shared for every handle of one picture) and the key colour; the
// pixels are held, so their address is never another picture's while kept. Emptied when it
// grows past what the windows could show at once.
constexpr std::size_t kMostKept = 256;
using Key = std::tuple<const win32::ImagePixels*, bool, COLORREF>;

Decoded* Find(const std::shared_ptr<const win32::ImagePixels>& shared,
              std::optional<COLORREF> transparent) {
    static std::map<Key,
                    std::pair<std::shared_ptr<const win32::ImagePixels>, std::unique_ptr<Decoded>>>
        kept;
    if (!shared || shared->argb.empty()) {
        return nullptr;
    }
    const Key key{shared.get(), transparent.has_value(), transparent.value_or(0)};
    if (const auto found = kept.find(key); found != kept.end()) {
        return found->second.second.get();
    }
    if (kept.size() >= kMostKept) {
        kept.clear();
    }
    const win32::ImagePixels& pixels = *shared;
    auto decoded = std::make_unique<Decoded>();
    decoded->rgba.reserve(pixels.argb.size() * 4);
    for (const std::uint32_t argb : pixels.argb) {
        const unsigned char red = (argb >> 16) & 0xFF;
        const unsigned char green = (argb >> 8) & 0xFF;
        const unsigned char blue = argb & 0xFF;
        unsigned char alpha = (argb >> 24) & 0xFF;
        // COLORREF is 0x00BBGGRR.
        if (transparent && RGB(red, green, blue) == *transparent) {
            alpha = 0;
        }
        decoded->rgba.insert(decoded->rgba.end(), {red, green, blue, alpha});
    }
    decoded->image =
        std::make_unique<Fl_RGB_Image>(decoded->rgba.data(), pixels.width, pixels.height, 4);
    Decoded* made = decoded.get();
    kept[key] = {shared, std::move(decoded)};
    return made;
}

}  // namespace

bool DrawPicture(HANDLE image, int x, int y, int w, int h, bool stretch,
                 std::optional<COLORREF> transparent) {
    return image != nullptr &&
           DrawPixels(win32::ImagePixelsOf(image), x, y, w, h, stretch, transparent);
}

bool DrawPixels(const std::shared_ptr<const win32::ImagePixels>& pixels, int x, int y, int w, int h,
                bool stretch, std::optional<COLORREF> transparent) {
    if (w <= 0 || h <= 0) {
        return false;
    }
    Decoded* decoded = Find(pixels, transparent);
    if (decoded == nullptr) {
        return false;
    }
    Fl_Image* shown = decoded->image.get();
    if (stretch && (shown->w() != w || shown->h() != h)) {
        auto& copy = decoded->scaled[{w, h}];
        if (!copy) {
            copy.reset(decoded->image->copy(w, h));
        }
        shown = copy.get();
    }
    fl_push_clip(x, y, w, h);
    shown->draw(x, y);
    fl_pop_clip();
    return true;
}

}  // namespace render
