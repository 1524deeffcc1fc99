// Image lists: the size of their images and how many were added.
#include <algorithm>
#include <map>
#include <mutex>

#include "afx/controls/control_state.h"
#include "win32/errors.h"

namespace {

using afx::ImageListState;

// Keeps a small record for each image list: the image size given at creation and a running count
// of the images added. No pixels are stored, so adding a picture only measures it and raises the
// count. Handles are numbers from a counter that serve as keys into one map. Every access to that
// map and counter happens under listsMutex, which callers hold for as long as they use a pointer
// returned by Find.
std::mutex listsMutex;
// Allocated once and never freed, so the map still exists for code that runs during static
// destruction.
std::map<ULONG_PTR, ImageListState>& Lists() {
    static auto* const lists = new std::map<ULONG_PTR, ImageListState>;
    return *lists;
}
// Guarded by listsMutex. It only moves forward, so a destroyed list's number is not handed out
// again by the next creation.
ULONG_PTR nextList = 0x9000;

// The caller must hold listsMutex, and may use the pointer only until it lets go, since another
// thread could then erase the entry.
ImageListState* Find(HIMAGELIST list) {
    const auto found = Lists().find(reinterpret_cast<ULONG_PTR>(list));
    return found == Lists().end() ? nullptr : &found->second;
}

// Returns the index of the first image added, or -1 if the picture can't be described or the list
// is unknown.
int AddPictures(HIMAGELIST list, HANDLE image) {
    win32::ImageKind kind;
    SIZE size;
    if (!win32::DescribeImage(image, &kind, &size, nullptr)) {
        return -1;
    }
    std::lock_guard lock(listsMutex);
    ImageListState* state = Find(list);
    if (state == nullptr || state->width <= 0) {
        return -1;
    }
    // A bitmap is read as a strip of images: 64 pixels across in a list of width 16 adds 4, and 70
    // also adds 4. One narrower than a single image still counts as 1, as does any other kind of
    // picture.
    const int added =
        kind == win32::ImageKind::Bitmap ? std::max<LONG>(1, size.cx / state->width) : 1;
    const int first = state->count;
    state->count += added;
    return first;
}

}  // namespace

std::optional<afx::ImageListState> afx::ReadImageList(HIMAGELIST list) {
    std::lock_guard lock(listsMutex);
    const ImageListState* state = Find(list);
    return state != nullptr ? std::optional<ImageListState>(*state) : std::nullopt;
}

HIMAGELIST ImageList_Create(int width, int height, UINT, int, int) {
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(listsMutex);
    const ULONG_PTR handle = nextList;
    nextList += 4;
    Lists()[handle] = ImageListState{width, height, 0};
    return reinterpret_cast<HIMAGELIST>(handle);
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    std::lock_guard lock(listsMutex);
    return Lists().erase(reinterpret_cast<ULONG_PTR>(list)) != 0 ? TRUE : FALSE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP) {
    return AddPictures(list, image);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF) {
    return AddPictures(list, image);
}

// A negative index appends the icon. An existing index is just confirmed, because replacing an
// image changes neither size nor count.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    if (index >= 0) {
        std::lock_guard lock(listsMutex);
        const ImageListState* state = Find(list);
        return state != nullptr && index < state->count ? index : -1;
    }
    return AddPictures(list, icon);
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    std::lock_guard lock(listsMutex);
    ImageListState* state = Find(list);
    if (state == nullptr || index >= state->count) {
        return FALSE;
    }
    // A negative index empties the list; otherwise the count drops by one, whichever image was
    // named.
    state->count = index < 0 ? 0 : state->count - 1;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    std::lock_guard lock(listsMutex);
    const ImageListState* state = Find(list);
    return state == nullptr ? 0 : state->count;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
    std::lock_guard lock(listsMutex);
    const ImageListState* state = Find(list);
    if (state == nullptr || width == nullptr || height == nullptr) {
        return FALSE;
    }
    *width = state->width;
    *height = state->height;
    return TRUE;
}
